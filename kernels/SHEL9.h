// Shell sort of N keys X into ascending order, with companions Y moved alongside.
#pragma once

namespace korvex {

void SHEL9(float* X, int* Y, int N);

}  // namespace korvex
