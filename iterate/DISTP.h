// Squared distances, disparities per partition, their normalization and SSTRESS.
//
// The optimal-scaling half of an iteration. From the configuration CONFIG
// (N x NDIM), the subject weights WSUBJ (NS x NDIM) and the stimulus weights
// WSTIM (N x NDIM) it computes the squared model distance of every cell into
// DIST (and a copy into WORK), then the disparities DISP of every partition
// (the whole vector, each matrix, or each row of each matrix, by NWC) with the
// scaling of the measurement level: ordinal (primary or secondary approach to
// ties, then monotone regression), nominal (category means), interval/ratio
// (polynomial fit, or the linear interval fit for degree 1 with a constant
// term; the data come back from record 1 of scratch unit 11 into WORK).
// Every partition is then normalized (LENGTH) and measured (MSTRS), and
// SSTRESS becomes the root mean of the partition values over the partitions
// that can carry data (NS matrices; NS*N rows, or NS*NROW for rectangular
// data). RSQC is the 1 - r^2 of the last partition. ORDER keeps the order
// within tie blocks that the primary approach leaves.
//
// Final pass (NOBSP(1,1) < 0 on entry, see REQFIN): the cell is restored, the
// missing cells get their distances as disparities, LENGTH and MSTRS are not
// called and SSTRESS ends as 0.
//
// Row-conditional rectangular data: the rows of the column stimuli carry no
// data and are not scaled (interval/ratio: DISP = DIST over the row; ordinal
// and nominal: the diagonal disparity 0, the missing cells the fill value);
// interval/ratio rows with at most one observed cell are copied the same way.
//
// Distances: the sum over dimensions is double; for the stimulus-weighted
// models each squared coordinate difference is first rounded to single
// precision. The primary approach sorts each tie block in SORTKEY (WMAT);
// when a partition is longer than that region (unconditional data with many
// matrices can hold a tie block longer than N*N), the partition's own part of
// DISP, which is rewritten right afterwards, serves as the sort space instead.
// Nothing here reports anything; a singular polynomial system ends the run
// through MINV.
#pragma once

namespace korvex {

void DISTP(const float* WSUBJ, const float* CONFIG, float* DISP, float* DIST, float* WORK, int* ORDER, const int* TIEBLK, const int* TIEEND, float* SORTKEY, const int* NCATP, const float* WSTIM, int* NOBSP);

// The final-pass request travels in the sign of NOBSP(1,1); DISTP restores
// the cell on entry. Unconditional data have no NOBSP region of their own:
// the reserved cell then holds 0, so the request is marked there as -1 and
// DISTP restores it to 0.
inline void REQFIN(int* NOBSP) { NOBSP[0] = NOBSP[0] > 0 ? -NOBSP[0] : -1; }

}  // namespace korvex
