#include "init/STEP2.h"

namespace korvex {

// Not yet built: the stage does nothing.
void STEP2(int* ORDER, int* TIEBLK, int* TIEEND, float* DISP, float* DIST3, float* DIST, float* WORK, float* LOC5, float* CONFIG, float* WSUBJ, float* LOC16, float* LOC17, float* WMAT, float* WSTIM, float* DSUM, float* LOC9, float* LOC18, float* LOC19, int* NCATP, int* NOBSP, int& K) {}

}  // namespace korvex
