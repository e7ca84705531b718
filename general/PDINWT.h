// Initial direction coefficients of one subject: the subject's principal
// coordinates Y (N x 6, NDIR columns) from its double-centred squared data D,
// regressed on the fixed configuration X (N x 6): A = (X^T X)^-1 X^T Y.
// M1 (N x N) receives the scalar products and then their eigenvectors; EVAL
// (N) the eigenvalues; W1, W2 are 6 x 6 work matrices. A negative
// eigenvalue contributes a zero principal coordinate. A singular X^T X ends
// the run (matrix inverse).
#pragma once

namespace korvex {

void PDINWT(const float* X, const float* D, float* Y, float* A, float* M1, int N, int NDIM, int NDIR, float* EVAL, float* W1, float* W2, int ASYM);

}  // namespace korvex
