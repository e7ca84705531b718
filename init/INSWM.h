// Stimulus weights and the turned configuration for the asymmetric models:
// DSUM normalized once per problem (DSNORM), one regression per stimulus on
// the weighted squared coordinate differences (only the squared terms when
// N - 1 < P), the common orientation from the first principal component.
// Degenerate cases and precision: INSWM.cpp.
#pragma once

namespace korvex {

void INSWM(float* DSUM, float* CONFIG, float* LOC5, float* WSTIM, float* WMAT, float* LOC16, float* LOC18, float* LOC19, float* LOC17, float* LOC9, float* WORK, int& DSNORM, int N, int NDIM, int P, int MDIM, int MDIM1, int NS);

}  // namespace korvex
