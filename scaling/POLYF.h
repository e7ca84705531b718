// Polynomial least-squares scaling of one partition of L cells (interval and
// ratio data with a polynomial transformation): fits the squared distances D
// by a polynomial of degree NDEG (1 ... 4) in x, the squared data, with a
// constant term when INTCPT = 1 (interval) and without one otherwise (ratio),
// and sets H to the fitted values. All sums and products are single
// precision; powers are built by repeated multiplication.
//
// x(k) = MISSING marks a missing cell: it is left out of every sum and gets
// H(k) = MISSING. nobs is the number of observed cells (the order-0 power
// sum). A (5 x 5, leading dimension 5) and C (5) are the caller's scratch:
// the normal equations, inverted in place by MINV, and the coefficients.
// Fitted values below 0 become 0.
//
// A normal system of the powers that is singular in single precision (data
// whose squares differ only in their last digits, such as data near 1E10
// that differ by parts in a million) is not the end: the fit is made again
// in the basis t^0 ... t^g (interval) or u t^0 ... u t^(g-1) (ratio), with
// t the (scaled) variable centred on the middle of its observed range and
// divided by its half-width, which spans the same polynomials with a well
// conditioned normal system; C then holds the coefficients of that basis.
// Only a system that is singular in that basis too (for instance fewer
// observed cells, or fewer distinct data, than coefficients) ends the run
// through MINV. A system that is regular in the powers is solved as before,
// so its results are unchanged.
//
// Range of the power sums: x^(2*NDEG) overflows single precision for large
// unconditional data (a quartic in the squares of data near 3000 needs
// 3000^16) and underflows for very small data. When nobs * xmax^(2*NDEG)
// exceeds 2^60 or xmax^(2*NDEG) falls below 2^-60 (xmax the largest |x| of
// the observed cells), the fit is made in the variable u = x / 2^e, with 2^e
// the power of two just above xmax. Division by a power of two is exact, so
// the fitted values are those of the same least-squares polynomial, now with
// every power sum in range; C then holds the coefficients of u. Inside that
// range the computation is exactly the unscaled one.
#pragma once

namespace korvex {

// The order of the largest normal system (degree 4 with a constant term):
// the scratch A holds kPolynomialOrder x kPolynomialOrder values, C kPolynomialOrder.
inline constexpr int kPolynomialOrder = 5;

void POLYF(float* H, const float* D, int L, const float* x, float* A, float* C, int NDEG, int INTCPT, int nobs);

}  // namespace korvex
