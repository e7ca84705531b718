// PDORTH: the orthogonal principal directions of one subject.
//
// Purpose: the eigenvectors of the weight matrix W = A A^T, each scaled by
// the root of its eigenvalue, become the principal direction coefficients,
// and the stimuli projected on them form the personal subspace.
//
// Arguments: A (6 x 6, NDIM x NDIR used) in/out: replaced by the first NDIR
// scaled eigenvectors; W (6 x 6) out, A A^T of the new coefficients; Y
// (N x 6, NDIR used) out, the personal subspace X A; X (N x 6, NDIM used)
// in; E (at least NDIM reals) out, the eigenvalues.
//
// Degenerate cases: a negative eigenvalue (rounding, or the signed closed
// form of order 2) scales its direction by 0.
//
// Precision: single-precision storage, double sums.
#pragma once

namespace korvex {

void PDORTH(float* A, float* W, float* Y, const float* X, int N, int NDIM, int NDIR, float* E);

// W = A A^T over NDIM x NDIR coefficients, both 6 x 6.
void weightMatrixFromDirections(const float* A, float* W, int NDIM, int NDIR);

}  // namespace korvex
