#include "report/STEP3A.h"

namespace korvex {

// Not yet built: the stage does nothing.
void STEP3A(int* ORDER, int* TIEBLK, int* TIEEND, float* DISP, float* DIST, float* WORK, float* WMAT, float* CONFIG, float* WSUBJ, float* WSTIM, int* NCATP, int* NOBSP, float* LOC20, float* LOC21) {}

}  // namespace korvex
