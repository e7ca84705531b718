// One sweep of coordinate updates over the points that are not fixed.
#pragma once

namespace korvex {

void INNER(float* CONFIG, float* WSUBJ, float* B, float* TARGET, float* R4, float* T2, float* P, float* U, float* V, float* OLD, int N, int NDIM, int NS, int MDIM, int NSQ, float* WSTIM);

}  // namespace korvex
