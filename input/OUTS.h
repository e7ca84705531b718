// Lists NM packed lower triangles V of order N; W (N x N) receives the last one in full form.
#pragma once

namespace korvex {

void OUTS(const float* V, int N, int NM, int IFLAG, float* W);

}  // namespace korvex
