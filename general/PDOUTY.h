// Lists one subject's generalized weight matrix W, its orthogonal principal
// direction coefficients A and the personal subspace Y (N x 6) on IUNIT.
// A and W are 6 x 6.
#pragma once

namespace korvex {

void PDOUTY(const float* A, const float* W, const float* Y, int N, int NDIM, int NDIR, int K, int IUNIT);

}  // namespace korvex
