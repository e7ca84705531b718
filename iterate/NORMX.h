// Centres and scales the configuration (and rescales subject weights for weighted models).
#pragma once

namespace korvex {

void NORMX(float* CONFIG, float* WSUBJ, int N, int NS, int NDIM, int NWE);

}  // namespace korvex
