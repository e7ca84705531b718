// The product Y = X Z of an n x k matrix X (a configuration) and a k x k
// matrix Z (a turn of its axes), as the start of the iterations turns a
// configuration onto the axes it has found.
//
//   Y  out  n x k   the product; must not share storage with X or Z
//   X  in   n x k
//   Z  in   k x k
//
// Each entry is summed in double precision over m = 1 ... k, in that order,
// and narrowed to single precision once on store. Nothing for n or k below 1.
#pragma once

#include "core/precision.h"
#include "core/view.h"

namespace korvex {

inline void turnColumns(const Mat<float>& Y, const Mat<const float>& X, const Mat<const float>& Z, int n, int k) {
  for (int l = 1; l <= k; ++l) {
    for (int i = 1; i <= n; ++i) {
      double sum = 0.0;
      for (int m = 1; m <= k; ++m) sum += dbl(X(i, m)) * dbl(Z(m, l));
      Y(i, l) = static_cast<float>(sum);
    }
  }
}

}  // namespace korvex
