// OUTS: the listing of packed lower triangles (symmetric proximity matrices).
//
// Purpose: each matrix is listed to the report in column blocks of ten: a
// heading line of column numbers "(/13X,10I10)", then for every row i >= jb
// of the block the row number and the values W(i,jb) ... W(i,min(i,je))
// with "(I16,10F10.3)", so the zero diagonal is shown. With IFLAG > 0 every
// matrix is preceded by "(//'   MATRIX',I5)".
//
// Arguments: V in, NM packed lower triangles of order N, row by row:
// (2,1), (3,1), (3,2), (4,1), ... ; N(N-1)/2 values per matrix. W (N x N,
// leading dimension N) work: on return it holds the last matrix in full
// symmetric form with a zero diagonal.
//
// Degenerate cases: NM <= 0 lists nothing (W gets only its zero diagonal);
// N < 2 gives one heading and the row of point 1. A value too wide for
// F10.3 prints as ten asterisks.
//
// Precision: F10.3 fields.
#pragma once

namespace korvex {

void OUTS(const float* V, int N, int NM, int IFLAG, float* W);

}  // namespace korvex
