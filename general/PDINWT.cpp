/*
 * Double-centres the squared data, scales the eigenvectors of the result to coordinates, and fits
 * those on X by least squares. The steps depend on their order because the work arrays change
 * meaning: EVAL holds the row means until EIGK puts the eigenvalues there, and W1 holds X^T X
 * until MINV inverts it in place.
 */
#include "general/PDINWT.h"
#include "general/small_matrix.h"

#include <cmath>

#include "core/matrix_product.h"
#include "core/view.h"
#include "kernels/EIGK.h"
#include "kernels/MINV.h"

namespace korvex {

void PDINWT(const float* X, const float* D, float* Y, float* A, float* M1, int N, int NDIM, int NDIR, float* EVAL,
            float* W1, float* W2, int ASYM) {
  constexpr int LD = kSmallMatrixOrder;
  Mat<const float> x(X, N, NDIM), d(D, N, N);
  Mat<float> y(Y, N, NDIR), a(A, LD, LD), b(M1, N, N), c(W1, LD, LD), g(W2, LD, LD);
  Vec<const float> e(EVAL, N);

  // Row means stand for the column means as well.
  Vec<float> r(EVAL, N);
  double total = 0.0;
  for (int i = 1; i <= N; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= N; ++j) sum += static_cast<double>(d(i, j));
    r(i) = static_cast<float>(sum / N);
    total += static_cast<double>(r(i));
  }
  const float mean = static_cast<float>(total / N);
  for (int j = 1; j <= N; ++j)
    for (int i = 1; i <= N; ++i) b(i, j) = 0.5f * (r(i) - d(i, j) + r(j) - mean);
  if (ASYM != 0)
    for (int i = 2; i <= N; ++i)
      for (int j = 1; j < i; ++j) {
        // The row means enter symmetrically but d(i,j) does not, so both cells take the average
        // before the eigenvalue step.
        const float avg = 0.5f * (b(i, j) + b(j, i));
        b(i, j) = avg;
        b(j, i) = avg;
      }

  EIGK(M1, EVAL, N, N);
  for (int j = 1; j <= NDIR; ++j) {
    const float root = e(j) > 0.0f ? std::sqrt(e(j)) : 0.0f;
    for (int i = 1; i <= N; ++i) y(i, j) = b(i, j) * root;
  }

  for (int k = 1; k <= NDIM; ++k)
    for (int l = 1; l <= NDIM; ++l) {
      double sum = 0.0;
      for (int i = 1; i <= N; ++i) sum += static_cast<double>(x(i, k)) * static_cast<double>(x(i, l));
      c(k, l) = static_cast<float>(sum);
    }
  MINV(W1, NDIM, LD);
  for (int k = 1; k <= NDIM; ++k)
    for (int m = 1; m <= NDIR; ++m) {
      double sum = 0.0;
      for (int i = 1; i <= N; ++i) sum += static_cast<double>(x(i, k)) * static_cast<double>(y(i, m));
      g(k, m) = static_cast<float>(sum);
    }
  productInDouble(a, c, g, NDIM, NDIM, NDIR);
}

}  // namespace korvex
