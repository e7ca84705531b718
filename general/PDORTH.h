// Orthogonal principal directions of one subject's weight matrix W = A A^T:
// A (6 x 6, NDIM x NDIR) is replaced by the first NDIR eigenvectors of W,
// each scaled by the root of its eigenvalue; W (6 x 6) is left as A A^T of
// the new coefficients; Y (N x 6) receives the personal subspace X A. E
// (at least NDIM reals) receives the eigenvalues. A negative eigenvalue
// (rounding, or the signed closed form of order 2) scales its direction by 0.
#pragma once

namespace korvex {

void PDORTH(float* A, float* W, float* Y, const float* X, int N, int NDIM, int NDIR, float* E);

// W = A A^T over NDIM x NDIR coefficients, both 6 x 6.
void weightMatrixFromDirections(const float* A, float* W, int NDIM, int NDIR);

}  // namespace korvex
