// Squared stress S and Q = 1 - r^2 of a partition of N cells; missing disparities take their distances.
#pragma once

namespace korvex {

void MSTRS(int N, float* H, const float* D, float& S, float& Q);

}  // namespace korvex
