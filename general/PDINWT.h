// PDINWT: the initial direction coefficients of one subject.
//
// Purpose: the subject's principal coordinates from its double-centred
// squared data, regressed on the fixed configuration: A = (X^T X)^-1 X^T Y.
//
// Arguments: X (N x 6, NDIM used) in; D (N x N) in, the prepared squared
// data; Y (N x 6, NDIR used) out, the principal coordinates; A (6 x 6,
// NDIM x NDIR used) out; M1 (N x N) work: the scalar products, then their
// eigenvectors; EVAL (N) out, the eigenvalues; W1, W2 (6 x 6) work; ASYM 1
// for asymmetric data (the scalar products are symmetrized).
//
// Degenerate cases: a negative eigenvalue contributes a zero principal
// coordinate. A singular X^T X ends the run (the matrix inverse's fatal
// message).
//
// Precision: single-precision storage, double sums.
#pragma once

namespace korvex {

void PDINWT(const float* X, const float* D, float* Y, float* A, float* M1, int N, int NDIM, int NDIR, float* EVAL,
            float* W1, float* W2, int ASYM);

}  // namespace korvex
