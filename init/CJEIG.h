// The K dominant eigenpairs of a symmetric N x N matrix by simultaneous iteration.
#pragma once

namespace korvex {

void CJEIG(const float* A, float* V, float* W, int N, int K, float* H, float* X, float* E, int ISTART, int ND);

}  // namespace korvex
