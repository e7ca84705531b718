// Start configuration and subject weights from the scalar products.
#pragma once

namespace korvex {

void INIT(float* WSUBJ, float* CONFIG, float* LOC5, int N, int NS, int NDIM, float* WMAT, float* DIST, float* LOC16, float* LOC17, float* WORK, float* CONFIG2, float* WMAT2, float* WSTIM, int MDIM, int MDIM1);

}  // namespace korvex
