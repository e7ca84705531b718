// Tucker's oblique decomposition of one subject's weight matrix W (6 x 6,
// NDIM used): below and above the diagonal W becomes the correlations
// between the oblique axes, w(i,j) / sqrt(w(i,i) w(j,j)); the diagonal keeps
// the weights w(j,j) on the oblique axes; Z (N x 6) receives the oblique
// space z(i,j) = x(i,j) w(j,j). An axis with weight w(j,j) <= 0 (one the
// subject does not use) has correlation 0 with every other axis and weight 0.
#pragma once

namespace korvex {

void PDTUCK(float* W, const float* X, float* Z, int N, int NDIM);

}  // namespace korvex
