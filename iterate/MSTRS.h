// Fit of one partition of N cells: S, the squared stress of the disparities
// H against the squared distances D, and Q = 1 - r^2, r the product-moment
// correlation of D and H. Every missing entry of H (MISSING) is replaced by
// the matching entry of D; only the other cells enter the sums (double
// precision), and both results are stored in single precision.
//
// - Square data (NSIM <= 3), formula 1: S = sum (H-D)^2 / sum H^2.
// - Rectangular data (NSIM >= 4), formula 2: S = sum (H-D)^2 / sum (H-Hbar)^2,
//   Hbar rounded to single precision and the centred sum formed in single.
//
// Degenerate cases (always finite results):
// - at most one observed cell: S = 0 and Q = 0;
// - a zero denominator of S (all disparities 0, or all equal for rectangular
//   data): S = 0 when the disparities equal the distances, else S = 1; a
//   quotient beyond the single-precision range is held at FLT_MAX;
// - no variance in D or in H (a centred sum of squares that is 0 within the
//   rounding of its double-precision sums, 4*n*DBL_EPSILON of the raw sum of
//   squares): the correlation is undefined and Q = 1 (RSQ 0).
#pragma once

namespace korvex {

void MSTRS(int N, float* H, const float* D, float& S, float& Q);

}  // namespace korvex
