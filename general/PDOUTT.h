// Lists one subject's oblique decomposition on IUNIT: the correlations
// between oblique axes (lower triangle with 1.0 on the diagonal), the weights
// on the oblique axes (the diagonal of W, 6 x 6, as PDTUCK leaves it) and the
// oblique space Z (N x 6).
#pragma once

namespace korvex {

void PDOUTT(const float* W, const float* Z, int N, int NDIM, int K, int IUNIT);

}  // namespace korvex
