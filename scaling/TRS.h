// Monotone (isotonic) regression of the values V of the nobs observed cells
// of a partition on their data order P, by pooling adjacent violators, all in
// single precision. On return H(P(q)) holds the fitted value of the cell at
// sorted position q (the disparities of the observed cells in cell order) and
// V(1 ... nobs) the fitted values in sorted order.
//
// Pooling: a value below its predecessor absorbs its predecessors one at a
// time into a running mean and stops at the first predecessor not above that
// mean; equal neighbours are no violation. The result is the least-squares
// non-decreasing fit. The pooled blocks are kept as (value, length) pairs
// and a run of additions of one block's value is taken in closed form
// within each binade of the running sum, so the cost is about linear in
// nobs while every sum, count and mean is bit for bit the one of the walk
// element by element (the order of the single-precision additions decides
// the result of long blocks; a blockwise sum, even in double, differs). V
// serves as the block stack's scratch after it is read.
//
// The entries of H that belong to missing cells are not set (they may hold
// sorted-order values); the caller fills them. nobs = 1 leaves the one cell
// its own value; nobs <= 0 writes nothing.
#pragma once

#include "core/view.h"

namespace korvex {

struct Run;

void TRS(Vec<float> V, Vec<float> H, Vec<const int> P, int nobs);

// The same in the threads of `run` (called on the run's own thread, outside
// any split loop), bit for bit: the sorted positions are cut into segments
// walked apart, and each segment's walk is taken into the walk of all
// before it from the first step after which the two agree. The extra
// storage is the nobs values in sorted order and up to 2^16 steps'
// records (12 bytes each) per segment.
void TRS(Vec<float> V, Vec<float> H, Vec<const int> P, int nobs, Run& run);

}  // namespace korvex
