// Start configuration and subject weights from the scalar products: classical
// scaling of the average B (WMAT), the orientation from the first principal
// component of the matrices' projected products, least-squares weights, and
// every dimension standardized (mean 0, variance 1 with divisor N) with the
// variance moved into the weights. Degenerate cases and precision: INIT.cpp.
#pragma once

namespace korvex {

void INIT(float* WSUBJ, float* CONFIG, float* LOC5, int N, int NS, int NDIM, float* WMAT, const float* DIST, float* LOC16, float* LOC17, float* WORK, float* CONFIG2, float* WMAT2, float* WSTIM, int MDIM, int MDIM1);

}  // namespace korvex
