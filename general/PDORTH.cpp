/*
 * Rotates the coefficients to principal directions by way of W, which serves as input and output
 * of the eigenvalue step. The old A is needed only to form W, so it can then be overwritten.
 */
#include "general/PDORTH.h"
#include "general/small_matrix.h"

#include <cmath>

#include "core/matrix_product.h"
#include "core/view.h"
#include "kernels/EIGK.h"

namespace korvex {

void weightMatrixFromDirections(const float* A, float* W, int NDIM, int NDIR) {
  constexpr int LD = kSmallMatrixOrder;
  Mat<const float> a(A, LD, LD);
  Mat<float> w(W, LD, LD);
  for (int i = 1; i <= NDIM; ++i)
    for (int j = i; j <= NDIM; ++j) {
      double sum = 0.0;
      for (int m = 1; m <= NDIR; ++m) sum += static_cast<double>(a(i, m)) * static_cast<double>(a(j, m));
      w(i, j) = static_cast<float>(sum);
      w(j, i) = w(i, j);
    }
}

void PDORTH(float* A, float* W, float* Y, const float* X, int N, int NDIM, int NDIR, float* E) {
  constexpr int LD = kSmallMatrixOrder;
  Mat<float> a(A, LD, LD), w(W, LD, LD), y(Y, N, NDIR);
  Mat<const float> x(X, N, NDIM);
  Vec<const float> e(E, NDIM);

  weightMatrixFromDirections(A, W, NDIM, NDIR);
  EIGK(W, E, NDIM, LD);
  for (int j = 1; j <= NDIR; ++j) {
    const float root = e(j) > 0.0f ? std::sqrt(e(j)) : 0.0f;
    // An eigenvalue 4 with eigenvector (0.6, 0.8) gives the column (1.2, 1.6).
    for (int i = 1; i <= NDIM; ++i) a(i, j) = root * w(i, j);
  }
  // EIGK left eigenvectors in W; the callers expect the weight matrix, so it is formed again from
  // the new coefficients.
  weightMatrixFromDirections(A, W, NDIM, NDIR);
  productInDouble(y, x, a, N, NDIM, NDIR);
}

}  // namespace korvex
