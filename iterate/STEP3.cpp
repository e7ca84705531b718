#include "iterate/STEP3.h"

namespace korvex {

// Not yet built: the stage does nothing.
void STEP3(int* ORDER, int* TIEBLK, int* TIEEND, float* DISP, float* WORK, float* DIST, float* DIST2, float* DIST3, float* LOC10, float* LOC11, float* LOC12, float* LOC13, float* LOC14, float* LOC15, float* WMAT, float* CONFIG, float* WSUBJ, float* LOC16, float* LOC17, float* WSTIM, int* NCATP, int* NOBSP, int& K, int& ISKIP) {}

}  // namespace korvex
