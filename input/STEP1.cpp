#include "input/STEP1.h"

namespace korvex {

// Not yet built: the stage does nothing.
void STEP1(int* ORDER, float* DISP, float* DIST, float* WMAT, float* DSUM, int* NOBSP, int& IERR) {}

}  // namespace korvex
