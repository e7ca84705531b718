// The triangle-inequality estimates walked as their definition reads: for
// each flagged cell, p = 1 ... N in ascending order, the rows of i and j
// read from the lower triangle along the rows (stride N through
// column-major storage). The baseline that the library's contiguous walk
// must match bit for bit, and the benchmark's comparison.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/view.h"

namespace korvex::test {

inline void estimateFromBoundsAlongRows(const Mat<float>& X, int N, double cut) {
  for (int i = 2; i <= N; ++i) {
    for (int j = 1; j <= i - 1; ++j) {
      if (!(static_cast<double>(X(j, i)) <= cut)) continue;
      float U = 1.0E11f;
      float L = 0.0f;
      bool bounded = false;
      for (int p = 1; p <= N; ++p) {
        if (p == i || p == j) continue;
        const float a = X(std::max(i, p), std::min(i, p));
        const float b = X(std::max(j, p), std::min(j, p));
        if (static_cast<double>(a) > cut && static_cast<double>(b) > cut) {
          U = std::min(U, a + b);
          L = std::max(L, std::fabs(a - b));
          bounded = true;
        }
      }
      if (bounded) X(j, i) = (U + L) * 0.5f;
    }
  }
}

}  // namespace korvex::test
