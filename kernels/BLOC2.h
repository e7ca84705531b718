// Appends the tie blocks of L sorted values X to TIEBLK from position NB; a full table ends the run.
#pragma once

namespace korvex {

void BLOC2(const float* X, int* TIEBLK, int& NB, int L);

}  // namespace korvex
