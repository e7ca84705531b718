// Squared distances, disparities per partition, their normalization and SSTRESS.
#pragma once

namespace korvex {

void DISTP(float* WSUBJ, float* CONFIG, float* DISP, float* DIST, float* WORK, int* ORDER, int* TIEBLK, int* TIEEND, float* SORTKEY, int* NCATP, float* WSTIM, int* NOBSP);

// The final-pass request travels in the sign of NOBSP(1,1); DISTP restores
// the cell on entry. Unconditional data have no NOBSP region of their own:
// the reserved cell then holds 0, so the request is marked there as -1 and
// DISTP restores it to 0.
inline void REQFIN(int* NOBSP) { NOBSP[0] = NOBSP[0] > 0 ? -NOBSP[0] : -1; }

}  // namespace korvex
