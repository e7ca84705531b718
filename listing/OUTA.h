// OUTA: the listing of square proximity matrices (asymmetric and
// rectangular data).
//
// Purpose: each matrix is listed to the report in column blocks of ten: a
// heading line of column numbers "(/13X,10I10)", then every row with its
// number and its je - jb + 1 values, "(I16,10F10.3)". No header line of its
// own is written. For rectangular data (PB.NSIM >= 4) only the block of the
// row stimuli against the column stimuli is listed: rows NCOL+1 ... N
// numbered 1 ... NROW, columns 1 ... NCOL. Otherwise rows and columns
// 1 ... N, diagonal included.
//
// Arguments: A in, -NM matrices of order N stored by columns, element
// (i,j,k) at i + N(j-1) + N^2(k-1); the callers give the count negative
// (NM = -1 for one matrix).
//
// Degenerate cases: NM >= 0 lists nothing. A value too wide for F10.3
// prints as asterisks.
//
// Precision: F10.3 fields.
#pragma once

namespace korvex {

void OUTA(const float* A, int N, int NM);

}  // namespace korvex
