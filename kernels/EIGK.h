// EIGK: all eigenvalues and unit eigenvectors of a small real symmetric
// matrix.
//
// Arguments: A (N x N at leading dimension ND >= N, in: the matrix; out:
// column j the unit eigenvector of E(j)), E (N values, out), N, ND.
//
// Results:
// N = 1: E(1) = a(1,1) with its sign; a(1,1) becomes 1.
// N = 2: closed form. Signed eigenvalues, E(1) >= E(2); the second component
//   of vector 1 is never negative and that of vector 2 never positive.
// N >= 3: one-sided Jacobi rotations orthogonalize the columns of A until
//   N(N-1)/2 consecutive pair visits are skipped. E holds the absolute values
//   |lambda| in non-increasing order; each column is the normalized product
//   A v, i.e. v for a positive eigenvalue and -v for a negative one. No sign
//   normalization follows. p, q and the column sums are double precision; the
//   tolerance and the rotation quantities are single precision. The process
//   orthogonalizes the columns of A, i.e. it diagonalizes A'A = A^2: two
//   eigenvalues of equal magnitude and opposite sign are not told apart, and
//   their columns span the pair's subspace. The tolerance is absolute
//   (1e-6 times the mean squared column length), so eigenpairs far below the
//   largest are resolved only to it.
//
// Degenerate cases (defined results, never a division by zero):
// - N < 1: nothing is done.
// - A matrix whose largest entry lies outside [2^-40, 2^40] (N >= 2) is first
//   scaled by the power of two that brings that entry to [0.5, 1), exactly,
//   and the eigenvalues are scaled back (clamped to the largest finite single
//   value): squares of entries beyond about 1e19 would overflow single
//   precision and those below 1e-19 underflow, which made the closed form and
//   the column lengths infinite or zero. Matrices within the range are
//   processed as they stand, bit for bit.
// - 2 x 2: the closed form is evaluated without cancellation (see
//   closedForm2), so nearly equal eigenvalues keep single-precision accuracy
//   and the vectors stay orthogonal; the results agree with the textbook
//   arrangement up to rounding.
// - 2 x 2 with a(1,2) = 0 (diagonal; the closed-form vector of one eigenvalue
//   would be 0/0): that vector is the unit vector perpendicular to the other,
//   with the sign rule above; diag(a, b) gives the columns (1,0), (0,-1) for
//   a >= b and (0,1), (1,0) for a < b.
// - All-zero matrix (N >= 3): E = 0 and A becomes the identity.
// - A pair whose columns are already orthogonal in single precision (|2p| = 0)
//   and in order (q >= 0) is skipped even when the tolerance has underflowed to
//   0 (a matrix of entries below about 1e-19); such pairs would otherwise be
//   rotated by the identity for ever.
// - At most kMaxSweeps = 100 sweeps (ordinary matrices need fewer than 15); after
//   that the columns are normalized as they stand.
// - Single-precision |2p| and |q| that underflow to 0 for an out-of-order
//   pair (q < 0): the rotation becomes the exact exchange.
// - A column that comes out zero (eigenvalue 0, or its single-precision sum of
//   squares underflows to 0): E(i) = 0 and the column becomes the unit vector,
//   among the coordinate axes orthogonalized against the columns before and
//   after it that are not zero, of the largest remaining length. The columns
//   thus stay an orthonormal set: diag(0, 1, 2) gives E = (2, 1, 0) with the
//   third column (1, 0, 0). Columns that are merely small (rounding noise of
//   a rank-deficient matrix, with squared lengths far below the tolerance)
//   are not orthogonalized against each other by the process and are
//   normalized as they stand; only their eigenvalues (near 0) are meaningful.
//
// Precision: p, q, the column sums and the completion of a zero column are
// double precision, stored once; the tolerance and the rotations are single.
#pragma once

namespace korvex {

void EIGK(float* A, float* E, int N, int ND);

}  // namespace korvex
