// PDWGHT: one exact update of one direction coefficient.
//
// Purpose: moves a(p,q) to the minimizer of the subject's stress sum along
// it, every other coefficient held, and brings the squared distances up to
// date without recomputing them.
//
// Arguments: A (6 x 6, NDIM x NDIR used) in/out; X (N x 6, NDIM used) in;
// M1 (N x N) in/out, the squared distances in its strict lower triangle;
// D (N x N) in, the prepared squared data; M2 (N x N) work: for each pair
// i > j the coordinate difference u on dimension p below the diagonal and
// the partial projection s above it; P, Q the coefficient; ASYM 1 for
// asymmetric data (both cells of a pair fitted by one distance).
//
// Results: DELTA, the change of the coefficient.
//
// Degenerate cases: when all stimuli coincide on dimension p, S4 (the sum
// of u^4, which every cubic coefficient divides by) is 0 and the stress does
// not depend on a(p,q): it is left unchanged (DELTA = 0).
//
// Precision: the sums S1 ... S4 in double; the cubic's coefficients and its
// root in double (quarticMinimum, with the choice among three real roots of
// the main iterations' cubic), the root rounded once to single; the distance
// updates in single.
#pragma once

namespace korvex {

void PDWGHT(float* A, const float* X, float* M1, const float* D, int N, int NDIM, float* M2, int P, int Q, int ASYM,
            float& DELTA);

}  // namespace korvex
