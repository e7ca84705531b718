// The walk over the tie blocks of one partition, shared by both approaches
// to ties: calls visit(s, len) for every block of partition p (in ascending
// order of its first sorted position s) until the first block that starts
// beyond nobs, which lies among the missing cells.
#pragma once

#include "core/view.h"

namespace korvex {

template <class Visit>
void forEachTieBlock(Vec<const int> TIEBLK, int nobs, Vec<const int> TIEEND, int p, Visit visit) {
  const int first = p == 1 ? 1 : TIEEND(p - 1);
  const int last = TIEEND(p) - 2;
  for (int t = first; t <= last; t += 2) {
    const int s = TIEBLK(t);
    if (s > nobs) return;
    visit(s, TIEBLK(t + 1));
  }
}

}  // namespace korvex
