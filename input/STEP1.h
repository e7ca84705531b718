#pragma once

namespace korvex {

void STEP1(int* ORDER, float* DISP, float* DIST, float* WMAT, float* DSUM, int* NOBSP, int& IERR);

}  // namespace korvex
