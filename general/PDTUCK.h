// Tucker's oblique decomposition of one subject's weight matrix W (6 x 6,
// NDIM used): below and above the diagonal W becomes the correlations
// between the oblique axes, w(i,j) / sqrt(w(i,i) w(j,j)); the diagonal keeps
// the weights w(j,j) on the oblique axes; Z (N x 6) receives the oblique
// space z(i,j) = x(i,j) sqrt(w(j,j)), the subject's coordinates on its
// oblique axes: with D = diag(sqrt(w(j,j))) and R the correlations,
// W = D R D, so distances in Z with the metric R are the subject's
// generalized distances.
//
// An axis the subject does not use has correlation 0 with every other axis,
// weight 0 and a zero column of Z. An axis counts as unused when its weight
// is not above 1e-5 of the largest diagonal weight: rounding leaves such
// axes a weight of a few units in the last place, whose correlations would
// be noise (0.1 or 1.0) rather than information.
#pragma once

namespace korvex {

void PDTUCK(float* W, const float* X, float* Z, int N, int NDIM);

}  // namespace korvex
