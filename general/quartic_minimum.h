// quarticMinimum: the minimizer of a quartic through its cubic derivative.
//
// Purpose: the real root y of the monic cubic y^3 + A y^2 + B y + C = 0 at
// which the quartic F(y) = y^4/4 + A y^3/3 + B y^2/2 + C y is lowest.
//
// Arguments: the three coefficients A, B, C. Results: the root, in double.
// The choice among three real roots is that of the single-precision cubic
// of the main iterations: the lowest and the highest root are the two
// minima of F, and the lowest wins unless F is strictly lower at the
// highest; the middle root, a maximum of F, is never returned.
//
// Precision: Cardano's and the trigonometric formulas lose accuracy where
// the cubic's p coefficient is near 0 (an error of about cbrt(eps |q|));
// the root is therefore polished by Newton steps on the cubic, each kept
// only while it lowers |cubic(y)|, so that it is accurate to double rounding
// and a caller that rounds it once to single precision gets the nearest
// single value (or one unit away).
//
// Degenerate cases: a coefficient that is not finite gives 0; a double root
// (derivative 0 at the root) keeps the formula's value.
#pragma once

namespace korvex {

double quarticMinimum(double A, double B, double C);

}  // namespace korvex
