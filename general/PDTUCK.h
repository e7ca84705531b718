// PDTUCK: Tucker's oblique decomposition of one subject's weight matrix.
//
// Purpose: splits W into the correlations between oblique axes, the weights
// on those axes and the subject's oblique space.
//
// Arguments: W (6 x 6, NDIM used) in/out: on return the correlations
// w(i,j) / sqrt(w(i,i) w(j,j)) below and above the diagonal and the weights
// w(j,j) on it; X (N x 6, NDIM used) in; Z (N x 6) out, the oblique space
// z(i,j) = x(i,j) sqrt(w(j,j)), the subject's coordinates on its oblique
// axes: with D = diag(sqrt(w(j,j))) and R the correlations, W = D R D, so
// distances in Z with the metric R are the subject's generalized distances.
//
// Degenerate cases: an axis the subject does not use has correlation 0
// with every other axis, weight 0 and a zero column of Z. An axis counts as
// unused when its weight is not above 1e-5 of the largest diagonal weight:
// rounding leaves such axes a weight of a few units in the last place, whose
// correlations would be noise (0.1 or 1.0) rather than information.
//
// Precision: single precision throughout.
#pragma once

namespace korvex {

void PDTUCK(float* W, const float* X, float* Z, int N, int NDIM);

}  // namespace korvex
