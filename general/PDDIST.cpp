/*
 * Works out the weight matrix of the coefficients once, before the loop over pairs, so that the
 * work for each pair depends on NDIM and not on NDIR.
 */
#include "general/PDDIST.h"
#include "general/small_matrix.h"

#include <array>

#include "core/view.h"

namespace korvex {

void PDDIST(const float* X, const float* A, int N, int NDIM, int NDIR, float* M1) {
  constexpr int LD = kSmallMatrixOrder;
  Mat<const float> x(X, N, NDIM), a(A, LD, LD);
  Mat<float> m1(M1, N, N);
  std::array<float, LD * LD> wbuf{};
  Mat<float> w(wbuf.data(), LD, LD);
  for (int k = 1; k <= NDIM; ++k)
    for (int l = 1; l <= NDIM; ++l) {
      double sum = 0.0;
      for (int m = 1; m <= NDIR; ++m) sum += static_cast<double>(a(k, m)) * static_cast<double>(a(l, m));
      w(k, l) = static_cast<float>(sum);
    }
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j < i; ++j) {
      double d2 = 0.0;
      // The sum takes both (k,l) and (l,k): differences 1 and 2, with weights 1 on the diagonal
      // and 0.5 off it, give 1 + 1 + 1 + 4 = 7.
      for (int k = 1; k <= NDIM; ++k) {
        const double dk = static_cast<double>(x(i, k)) - static_cast<double>(x(j, k));
        for (int l = 1; l <= NDIM; ++l)
          d2 += dk * (static_cast<double>(x(i, l)) - static_cast<double>(x(j, l))) * static_cast<double>(w(k, l));
      }
      m1(i, j) = static_cast<float>(d2);
    }
}

}  // namespace korvex
