// The product C = A B of an r x n matrix A and an n x c matrix B, as the
// starting configurations (a configuration onto the axes found) and the
// generalized model (coefficients, directions) form it.
//
//   C  out  r x c   the product; must not share storage with A or B
//   A  in   r x n
//   B  in   n x c
//
// Each entry is summed in double precision over m = 1 ... n, in that order,
// and narrowed to single precision once on store. Nothing for r or c below
// 1; entries 0 for n below 1.
#pragma once

#include "core/precision.h"
#include "core/view.h"

namespace korvex {

inline void productInDouble(const Mat<float>& C, const Mat<const float>& A, const Mat<const float>& B, int r, int n,
                            int c) {
  for (int l = 1; l <= c; ++l) {
    for (int i = 1; i <= r; ++i) {
      double sum = 0.0;
      for (int m = 1; m <= n; ++m) sum += dbl(A(i, m)) * dbl(B(m, l));
      C(i, l) = static_cast<float>(sum);
    }
  }
}

}  // namespace korvex
