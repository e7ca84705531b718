// In-place inverse of an N x N matrix (leading dimension ND); a singular matrix ends the run.
#pragma once

namespace korvex {

void MINV(float* A, int N, int ND);

}  // namespace korvex
