#pragma once

namespace korvex {

void STEP4(float* DISP, float* DIST, float* WMAT, float* CONFIG, float* WSUBJ, float* LOC16, float* WSTIM, float* LOC28, float* DSUM, float* LOC29, float* LOC30, float* LOC16B, int& K);

}  // namespace korvex
