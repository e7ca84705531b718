// Primary approach to ties (continuous process): within every tie block of
// partition p, the order P of the tied cells is rearranged into ascending
// order of their squared distances D, so that tied data may get different
// disparities in the monotone regression that follows.
//
// P: the partition's within-partition cell numbers in ascending order of the
// data (observed cells first). TIEBLK/TIEEND: the tie-block table; the blocks
// of partition p lie at TIEBLK positions TIEEND(p-1), TIEEND(p-1)+2, ...,
// TIEEND(p)-2 (position 1 for p = 1), each a pair (first sorted position s,
// length). A block that starts beyond nobs lies among the missing cells and
// ends the walk (so do all later blocks). SORTKEY: single-precision room for
// the partition's nobs observed cells (a block's keys stand at its own
// sorted positions, so blocks are sorted apart). Cells with equal distances
// end in the order the shell sort gives. P keeps the new order, so the next
// call starts from it.
#pragma once

#include "core/view.h"

namespace korvex {

struct Run;

void PRS(Vec<int> P, Vec<const int> TIEBLK, Vec<const float> D, int nobs, Vec<float> SORTKEY, Vec<const int> TIEEND,
         int p);

// The same, the blocks sorted in the threads of `run` (called on the run's
// own thread, outside any split loop); the order left is the same.
void PRS(Vec<int> P, Vec<const int> TIEBLK, Vec<const float> D, int nobs, Vec<float> SORTKEY, Vec<const int> TIEEND,
         int p, Run& run);

}  // namespace korvex
