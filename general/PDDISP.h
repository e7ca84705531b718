// Prepares one subject's data matrix D (N x N, on the distance scale) for
// the generalized weight estimation, in place: similarities become
// MAX - delta + 1 (MAX the largest used value, at least 0), the used cells
// off the diagonal are squared, symmetric data are completed to a full
// symmetric matrix with zero diagonal, and SSQ is the sum of the squares of
// the prepared used cells (the diagonal included for asymmetric data).
//
// Used cells: the strict lower triangle for symmetric data; every cell for
// asymmetric and rectangular data (ASYM = 1). D(i,j) of asymmetric data is
// the cell of data row j and column i.
#pragma once

namespace korvex {

void PDDISP(float* D, int N, int SIM, int ASYM, float& SSQ);

}  // namespace korvex
