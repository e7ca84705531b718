// The regions of the work area as named, bounded views, bound once after the
// work area has been laid out and cleared, and handed to the stages.
//
// Every view spans its region (or the larger room the work area gives it,
// see WorkArea::allocate); the few spare words the work area keeps after
// every region lie outside the views, so a debug build stops at the first
// subscript beyond a region. A region that a stage uses as work space of
// another shape is re-viewed with Vec::mat, Vec::arr3 or Mat::reshaped, which
// check the new shape against the region's room.
//
// The names are those of the layout where it has one; the numbered work
// regions are named by what they hold. Shapes (N points, NS matrices, MDIM
// the highest dimensionality, MDIM1 = MDIM + 1, P = MDIM (MDIM + 1) / 2):
#pragma once

#include "core/view.h"
#include "core/work_area.h"

namespace korvex {

struct Regions {
  // --- Real regions ---
  Vec<float> DISP;  // 0: the cell vector: data in cell order, then disparities; room max(2 N NS, NTOT)
  Arr3<float>
      DIST;         // 1: N x N x NS: squared data, scalar products, then squared distances (also read as a cell vector)
  Vec<float> WORK;  // 2: work vector (cell vector, squared coordinate differences N^2 x MDIM, blocks per matrix)
  Vec<float> WMAT;  // 3: N x N work matrix; NS x NS products; the sort keys of the ordinal fit (SORTKEY)
  Mat<float> DSUM;  // 4: N x N sum of the normalized data; later listing work
  Mat<float> groupSpace;  // 5: N x MDIM1 eigenvectors of the scalar products, then the scaled group space
  Mat<float>
      CONFIG;  // 6: N x MDIM1 configuration (column MDIM1 is room for the guard eigenvector); room max(4 NS, N MDIM1)
  Mat<float> WSUBJ;               // 7: NS x MDIM1 subject weights
  Mat<float> WSTIM;               // 8: N x MDIM1 stimulus weights
  Vec<float> regressionMatrix;    // 9: the P x P normal equations of the stimulus-weight regressions; eigen work; room
                                  // max(2 N, P^2)
  Mat<float> pointQuartic;        // 10: MDIM x MDIM quartic-term sums of the point update (R)
  Mat<float> pointCubic;          // 11: MDIM x MDIM cubic-term sums of the point update (T)
  Mat<float> pointQuadratic;      // 12: MDIM x MDIM quadratic-term sums of the point update (P)
  Vec<float> pointLinearU;        // 13: MDIM linear-term sums of the point update (U); weight right-hand sides
  Vec<float> pointLinearV;        // 14: MDIM constant-term sums of the point update (V)
  Vec<float> previousPoint;       // 15: MDIM coordinates of the point before its update
  Vec<float> itemWork;            // 16: max(NS, N) (at least P): eigenvalues, means, constrained weights, order keys
  Mat<float> normalMatrix;        // 17: MDIM1 x MDIM1: cross-products, weight normal matrix, eigen work
  Vec<float> regressionRow;       // 18: P values of one stimulus regression
  Vec<float> dimensionWeights;    // 19: P values: the dimension weights u of the stimulus-weight start
  Vec<float> fitPerMatrix;        // 20: NS fit values, one per matrix
  Vec<float> fitPerStimulus;      // 21: N fit values, one per stimulus
  Mat<float> generalizedM1;       // 28: N x N work of the generalized model (empty without it)
  Mat<float> generalizedM2;       // 29: N x N work of the generalized model
  Vec<float> generalizedVectors;  // 30: 6 N work values of the generalized model
  // --- Integer regions ---
  Mat<int> NCATP;   // 22: categories per partition, NS x (1 or N); empty unless nominal conditional data
  Mat<int> NOBSP;   // 23: observed cells per partition, NS x (1 or N); unconditional data: the one reserved cell
  Vec<int> ORDER;   // 24: NTOT + 1: missing flags, then the sort order of every partition
  Vec<int> TIEBLK;  // 25: NDMX + 1: the tie-block table
  Vec<int> TIEEND;  // 26: the end of every partition's tie blocks, then the second part of the interval fit
};

// The views of AREA for the problem in the parameter block (after computePointers
// and WorkArea::allocate). Rebind after every new layout.
Regions bindRegions(WorkArea& AREA);

}  // namespace korvex
