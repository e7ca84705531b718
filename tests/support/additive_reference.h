// The additive constant walked as its definition reads: i, j, p in
// ascending order, the rows X(i, .) and X(j, .) read along the rows (stride
// N through column-major storage). The baseline that the library's
// contiguous walk must match bit for bit, and the benchmark's comparison.
#pragma once

#include <algorithm>

#include "core/view.h"

namespace korvex::test {

inline float additiveConstantByRows(const Mat<const float>& X, int N) {
  float a = X(2, 1);
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j <= i - 1; ++j) a = std::min(a, X(i, j));
  for (int i = 1; i <= N; ++i) {
    for (int j = 2; j <= N; ++j) {
      if (j == i) continue;
      for (int p = 1; p <= j - 1; ++p) {
        if (p == i) continue;
        a = std::min(a, X(i, j) + X(i, p) - X(j, p));
      }
    }
  }
  return a;
}

}  // namespace korvex::test
