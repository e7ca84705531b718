// Moves one direction coefficient a(p,q) of A (6 x 6) to the exact
// minimizer of the stress sum along it, with every other coefficient held,
// and brings the squared distances in the lower triangle of M1 up to date
// without recomputing them. M2 (N x N) keeps, for each pair i > j, the
// coordinate difference u on dimension p below the diagonal and the partial
// projection s above it. DELTA is the change of the coefficient.
//
// The stationary points are the roots of a monic cubic whose coefficients
// divide by S4, the sum of u^4; its coefficients and its root are computed
// in double precision (quarticMinimum) and the root rounded once to single. When all stimuli coincide on dimension p,
// S4 is 0 and the stress does not depend on a(p,q): it is left unchanged
// (DELTA = 0).
#pragma once

namespace korvex {

void PDWGHT(float* A, const float* X, float* M1, const float* D, int N, int NDIM, float* M2, int P, int Q, int ASYM, float& DELTA);

}  // namespace korvex
