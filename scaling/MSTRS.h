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
//   data): S = 1, no fit, also when the distances equal them. Disparities
//   that are all 0 (or all equal) match the distances only when the points
//   of the partition have collapsed (or, for rectangular data, a row point
//   is equidistant from every column point, the degenerate solution that
//   formula 2 exists to expose); calling that a perfect fit stopped the
//   iterations at once with "S-STRESS LESS THAN" and a stress of 0 for a
//   read configuration of coincident points. A quotient beyond the
//   single-precision range is held at FLT_MAX;
// - no variance in D or in H (a centred sum of squares that is 0 within the
//   rounding of its double-precision sums, 4*n*DBL_EPSILON of the raw sum of
//   squares): the correlation is undefined and Q = 1 (RSQ 0).
#pragma once

namespace korvex {

void MSTRS(int N, float* H, const float* D, float& S, float& Q);

}  // namespace korvex
