/*
 * Both overloads take the tie blocks from the same walk and sort each by distance, one directly,
 * the other after listing the blocks so that threads can share them.
 */
#include "scaling/PRS.h"

#include <utility>
#include <vector>

#include "core/view.h"
#include "core/workers.h"
#include "kernels/SHEL9.h"
#include "scaling/tie_walk.h"

namespace korvex {
namespace {

// The block of sorted positions s ... s + len - 1, its keys at the same
// positions of SORTKEY.
void sortBlock(Vec<int> P, Vec<const float> D, Vec<float> SORTKEY, int s, int len) {
  // D is indexed by cell number, the keys by sorted position: P = (4, 2) with D(4) = 9 and D(2) =
  // 5 gives keys 9, 5 and leaves P = (2, 4).
  for (int j = s; j < s + len; ++j) SORTKEY(j) = D(P(j));
  SHEL9(SORTKEY.at(s), P.at(s), len);
}

}  // namespace

void PRS(Vec<int> P, Vec<const int> TIEBLK, Vec<const float> D, int nobs, Vec<float> SORTKEY, Vec<const int> TIEEND,
         int p) {
  forEachTieBlock(TIEBLK, nobs, TIEEND, p, [&](int s, int len) { sortBlock(P, D, SORTKEY, s, len); });
}

void PRS(Vec<int> P, Vec<const int> TIEBLK, Vec<const float> D, int nobs, Vec<float> SORTKEY, Vec<const int> TIEEND,
         int p, Run& run) {
  std::vector<std::pair<int, int>> blocks;
  forEachTieBlock(TIEBLK, nobs, TIEEND, p, [&](int s, int len) { blocks.emplace_back(s, len); });
  // Without this return the average below would divide by zero.
  if (blocks.empty()) return;
  const double cellsPerBlock = static_cast<double>(nobs) / static_cast<double>(blocks.size());
  // Each block has its own range of P and SORTKEY, so threads need no locking.
  splitLoop(run, 0, static_cast<int>(blocks.size()) - 1, 8.0 * cellsPerBlock, [&](int first, int last) {
    for (int b = first; b <= last; ++b) sortBlock(P, D, SORTKEY, blocks[b].first, blocks[b].second);
  });
}

}  // namespace korvex
