// Squared distances, disparities per partition, their normalization and SSTRESS.
#pragma once

namespace korvex {

void DISTP(float* WSUBJ, float* CONFIG, float* DISP, float* DIST, float* WORK, int* ORDER, int* TIEBLK, int* TIEEND, float* SORTKEY, int* NCATP, float* WSTIM, int* NOBSP);

}  // namespace korvex
