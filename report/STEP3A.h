// STEP3A: the fit measures of a solution, then its normalization.
//
// Purpose: Kruskal's stress and the squared correlation RSQ on the distance
// scale, per partition (the whole data, each matrix or each row of each
// matrix, by NWC) and overall, listed in the report (the summary also on the
// screen); then the configuration and weights in their standard scale
// (NORMX, NORMW with the RSQ values as target lengths) and the final pass of
// the disparities for the normalized solution (DISTP).
//
// The listed figures count every cell of a partition, also those that hold
// no datum (missing cells, with their disparity equal to the distance; for
// rectangular data the diagonal and the unused blocks). Where the problem
// has such cells, the same measures over the cells that hold data follow
// the listing in its layout, after " OBSERVED CELLS ONLY:" (report only;
// the data vector is read back from unit 11 for the missing flags). With a
// results collector active both fits, the cells as measured and each
// point's share of the misfit (overall and, for subject weights, per
// matrix) go to it; without one and without such cells nothing more is
// computed.
//
// Arguments: R, the regions, in the design's order: DISP and DIST (NTOT
// cells, the disparities and squared distances of the last iteration) in
// and out; CONFIG (N x NDIM), WSUBJ (NS x NDIM), WSTIM (N x NDIM) in and out;
// fitPerMatrix (region 20, NS) and fitPerStimulus (region 21, N) out; ORDER,
// TIEBLK, TIEEND, WORK, WMAT, NCATP and NOBSP as DISTP uses them.
//
// Results: DISP and DIST on the squared scale again (from the final pass,
// missing cells with their distances); fitPerMatrix holds the RSQ of every
// matrix and fitPerStimulus the RSQ of every row averaged over the matrices,
// where the conditionality defines them; SSTRESS is 0.
//
// Degenerate cases: those of MSTRS (a partition without variance) and of
// NORMX and NORMW (zero divisors), each kept defined there.
//
// Precision: single precision, as the listing's sums of partition values.
#pragma once

#include "core/regions.h"

namespace korvex {

void STEP3A(const Regions& R);

}  // namespace korvex
