// DISTP: squared distances, disparities per partition, their normalization
// and SSTRESS: the optimal-scaling half of an iteration.
//
// Regions, in the design's order: reads WSUBJ (NS x NDIM), CONFIG (N x
// NDIM), TIEBLK, TIEEND, NCATP and WSTIM (N x NDIM); writes DISP (the
// disparities, NTOT cells), DIST (the squared model distances, as a cell
// vector), WORK (a copy of them, then the data of the interval and ratio
// fits), ORDER (the order within tie blocks that the primary approach
// leaves) and NOBSP (the final-pass request is cleared). Returns SSTRESS and RSQC; the
// parameter block is only read.
//
// Per partition (the whole vector, each matrix, or each row of each matrix,
// by NWC) the scaling of the measurement level: ordinal (primary or
// secondary approach to ties, then monotone regression), nominal (category
// means), interval/ratio (polynomial fit, or the linear interval fit for
// degree 1 with a constant term; the data come back from record 1 of
// scratch unit 11 into WORK). Every partition is then normalized (LENGTH)
// and measured (MSTRS), and SSTRESS becomes the root mean of the partition
// values over the partitions that can carry data (NS matrices; NS*N rows,
// or NS*NROW for rectangular data). RSQC is the 1 - r^2 of the last
// partition.
//
// Final pass (requested with requestFinalPass): the request is cleared, the
// missing cells get their distances as disparities, LENGTH and MSTRS are not
// called and SSTRESS ends as 0.
//
// Degenerate cases: row-conditional rectangular data: the rows of the column
// stimuli carry no data and are not scaled (interval/ratio: DISP = DIST over
// the row; ordinal and nominal: the diagonal disparity 0, the missing cells
// the fill value); interval/ratio rows with at most one observed cell are
// copied the same way. The primary approach sorts each partition's tie
// blocks in the partition's own part of DISP (the keys), which the monotone
// regression rewrites right afterwards, so that ordinal partitions are
// scaled in the run's threads with either approach.
//
// Precision: the sum of a squared distance over the dimensions is double;
// for the stimulus-weighted models each squared coordinate difference is
// first rounded to single precision. Nothing here reports anything; a
// singular polynomial system ends the run through MINV.
#pragma once

#include "core/regions.h"

namespace korvex {

// What the optimal-scaling half of an iteration measured: SSTRESS of the
// current configuration (0 after a final pass) and the 1 - r^2 of the last
// partition scaled.
struct ScalingFit {
  float sstress = 0.0f;
  float rsqc = 0.0f;
};

[[nodiscard]] ScalingFit DISTP(const Regions& R);

// The final-pass request travels in the sign of NOBSP(1,1); DISTP restores
// the cell on entry. Unconditional data have no NOBSP region of their own:
// the reserved cell then holds 0, so the request is marked there as -1 and
// DISTP restores it to 0.
inline void requestFinalPass(const Mat<int>& NOBSP) { NOBSP(1, 1) = NOBSP(1, 1) > 0 ? -NOBSP(1, 1) : -1; }

}  // namespace korvex
