// STEP2: the start of one solution of the dimensionality loop.
//
// Arguments: the regions, in the design's order: ORDER, TIEBLK, TIEEND,
// DISP, DIST (as the N x N x NS scalar products and as the sort keys and
// category values of the partitions), WORK, region 5 (group space), CONFIG,
// WSUBJ, regions 16 and 17, WMAT, WSTIM, DSUM, regions 9, 18 and 19, NCATP,
// NOBSP; K, the solution number 1 ... NSOL (K = 1 first, with MDIM
// dimensions).
//
// Results:
// - Sets NDIM = MDIM1 - K (K = 1 for the first, highest solution) and
//   SSTOLD = MISSING, so the first improvement of the iterations is huge.
// - The configuration is read from the deck when INITX >= 2 (rectangular
//   data: also INITXC >= 2); otherwise it is computed, and for rectangular
//   data the row stimuli (INITX >= 2) or the column stimuli (INITXC >= 2) are
//   then read over the computed ones. Subject weights are read when INITW >= 2
//   and stimulus weights when INITWS >= 2; a read configuration with weights
//   that are not read gets weights 1.0. Every block read is a format card (A80,
//   into FMT) and one formatted read of NDIM values per row, on every solution.
// - The computation: double-centred scalar products of every matrix (DIST,
//   N x N x NS), each scaled to the sum of squares N^2 (conditional data) or
//   all together to N^2 NS (unconditional), and their average B in WMAT; then
//   INIT (subject weights), or the NDIM dominant eigenvectors of B scaled by
//   the roots of their eigenvalues, and INSWM for the asymmetric models. The
//   subject weights are shifted so that none is negative and scaled to the
//   sum of squares NDIM NS; the stimulus weights likewise to NDIM N.
// - Prints the initial configuration and weights when asked, punches them
//   when NPH = 2, writes the iteration-history heading with the formula
//   number (1 square, 2 rectangular data).
// - First solution only: the sort order and tie blocks of ordinal data, or the
//   category codes of nominal data (NCAT, NCATP), per partition.
// - Unless the model is simple Euclidean with ratio data, DISTP gives the
//   first disparities and SSTRESS. For square data without read options and,
//   for the simple Euclidean model, an SSTRESS of at least 0.5, the
//   iteration-0 line is written and the start is computed once more from the
//   disparities; the iterations begin from that second start.
//
// Degenerate cases (defined results)
// - The shift of the stimulus weights uses their own minimum: the running
//   minimum starts again at 0 before them, so a negative subject weight does
//   not shift the stimulus weights (each kind ends with its own minimum 0
//   when it had a negative weight, and is not shifted otherwise).
// - A negative leading eigenvalue (possible only for NDIM = 1, where the
//   eigenvalues come signed) scales its eigenvector by the root of its
//   magnitude, so the start configuration is never degenerate.
// - A matrix (or data set) of scalar products with sum of squares 0 is left
//   as it is (factor 1) instead of being divided by zero.
// - Weights that are all 0 after their shift become 1.0, which has the sum of
//   squares that the scaling asks for.
// - A configuration or weight block that is missing, short or unreadable, and
//   a format card that is not a valid format, end the run with an input error
//   naming the file, the line, the block, the row and the field.
//
// Precision: the scalar products, their sums of squares and the weight
// scaling are double sums, stored once in single precision.
#pragma once

#include "core/regions.h"

namespace korvex {

void STEP2(const Regions& R, int K);

}  // namespace korvex
