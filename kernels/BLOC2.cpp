// BLOC2: appends the tie blocks of the L values X (sorted ascending) to the
// table TIEBLK as pairs (s, len), from position NB on; NB is advanced by 2 per
// block. s is the 1-based position of the block's first value in the sorted
// order, len >= 2 the number of values exactly equal (in single precision) to
// that first value. Blocks come in ascending order of s.
//
// L <= 1 stores nothing and leaves NB unchanged. A last value that differs
// from the one before it forms no block. Missing cells carry one marker
// value and sort last, so two or more of them form the last block.
//
// The table has NDMX + 1 words (NDMX from the parameter block); a block is
// stored only while NB <= NDMX - 2, so the last words are never written. A
// block due with NB >= NDMX - 1 ends the run: the lines
//   " KORVEX FATAL ERROR:    COMPUTATIONS TERMINATED"
//   "        MAXIMUM NUMBER OF TIE-BLOCKS EXCEEDS" and NDMX in I6
//   "        THE TIED DATA NEED NDMX OF AT LEAST <n>; NDMX = <NTOT + 1> IS ALWAYS ENOUGH."
// go to the report and then to the screen (after a blank line), then
// stopRun(1). <n> counts the blocks of the partitions seen so far, this one
// whole: later partitions are not sorted yet and may need more. A problem
// never has more than NTOT / 2 blocks, so NTOT + 1 cells always hold them.
#include "kernels/BLOC2.h"

#include <string>

#include "core/parameters.h"
#include "core/units.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {
namespace {

bool tableFull(int nb) { return nb >= PB.NDMX - 1; }

// The blocks of the sorted values x(i ... L) that follow a block just found.
int blocksFrom(Vec<const float> x, int i, int L) {
  int blocks = 0;
  while (i < L) {
    const int s = i;
    for (++i; i <= L && x(i) == x(s); ++i) {
    }
    if (i - s > 1) ++blocks;
  }
  return blocks;
}

// NB is where the block that does not fit would go; the table needs room
// for it and for the `later` blocks after it.
[[noreturn]] void overflowStop(int nb, int later) {
  const long long needed = static_cast<long long>(nb) + 2LL * (later + 1);
  const long long always = static_cast<long long>(PB.NTOT) + 1;
  const std::string hint = "THE TIED DATA NEED NDMX OF AT LEAST " + std::to_string(needed) +
                           "; NDMX = " + std::to_string(always) + " IS ALWAYS ENOUGH.";
  reportAndScreen("(/' KORVEX FATAL ERROR:    COMPUTATIONS TERMINATED')");
  reportAndScreen("(8X,'MAXIMUM NUMBER OF TIE-BLOCKS EXCEEDS',I6)", PB.NDMX);
  reportAndScreen("(8X,A)", hint);
  stopRun(1);
}

}  // namespace

void BLOC2(const float* X, int* TIEBLK, int& NB, int L) {
  if (L < 2) return;
  Vec<const float> x(X, L);
  Vec<int> tieblk(TIEBLK, PB.NDMX + 1);

  int i = 1;
  while (i < L) {
    const int s = i;
    for (++i; i <= L && x(i) == x(s); ++i) {
    }
    const int len = i - s;
    if (len > 1) {
      if (tableFull(NB)) overflowStop(NB, blocksFrom(x, i, L));
      tieblk(NB) = s;
      tieblk(NB + 1) = len;
      NB = NB + 2;
    }
  }
}

}  // namespace korvex
