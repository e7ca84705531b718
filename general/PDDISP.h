// Prepares one subject's data matrix D (N x N) for the generalized weight
// estimation, in place: the used cells off the diagonal are squared,
// symmetric data are completed to a full symmetric matrix with zero
// diagonal, and SSQ is the sum of the squares of the prepared used cells
// (the diagonal included for asymmetric data).
//
// D holds disparities, which are on the distance scale for every data type:
// similarities were turned into dissimilarities before the iterations, so
// they are not converted again here (a second conversion would fit the
// reversed order of the data).
//
// Used cells: the strict lower triangle for symmetric data; every cell for
// asymmetric and rectangular data (ASYM = 1). D(i,j) of asymmetric data is
// the cell of data row j and column i.
#pragma once

namespace korvex {

void PDDISP(float* D, int N, int ASYM, float& SSQ);

}  // namespace korvex
