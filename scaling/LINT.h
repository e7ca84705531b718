// Linear interval scaling of one partition of L cells (interval data, degree
// 1): finds the line a*x + b of the raw data x whose square best fits the
// squared distances D in least squares, and sets H(k) = (a*x(k) + b)^2
// (MISSING for a missing cell, x(k) = MISSING). All arithmetic is double.
//
// The search starts from the regression line of the distances on the data,
// minimizes sum ((a*x+b)^2 - D)^2 by Newton's method with step halving (at
// most 50 iterations of at most 20 trials each; it ends when the Newton
// decrement falls to 1.0E-4 or a trial does not change the loss) and takes
// the last trial point. A negative slope falls back, for this call only, to
// the ratio fit H = c*x^2 with the negative-slope warning written to the
// report the first time in the run (RS.LINTWARNED); a line that is negative
// at the smallest datum falls back to H = c*(x - xmin)^2 without a warning.
// With IDEBUG > 0 every call writes one diagnostic line to the report.
//
// Degenerate cases (all results finite):
// - the distance of a cell is the signed root of D (-sqrt(-D) for a negative
//   squared distance, which negative weights can produce);
// - no observed cell: every H is MISSING and nothing is written;
// - one observed cell, or observed data all equal (the start regression has
//   no slope; its denominator is 0 within the rounding of its double sums):
//   no search; a = 0 and b = sqrt(mean D), so every observed cell gets the
//   mean of the squared distances (0 if that mean is negative);
// - a singular Hessian (determinant 0 or not finite) ends the search at the
//   current point;
// - a negative quantity under the root of the Newton decrement (the loss is
//   not convex at the accepted point) does not end the search: the accepted
//   point is kept and the next iteration follows;
// - a search that ends on a trial point of non-finite loss returns the last
//   accepted point instead;
// - the fallback with sum u^2 = 0 gives c = 0;
// - a fitted value beyond the single-precision range is held at FLT_MAX.
#pragma once

namespace korvex {

void LINT(float* H, const float* D, int L, const float* x);

}  // namespace korvex
