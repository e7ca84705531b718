// The work area. Each region of the layout holds one kind of value, so the
// regions are separate typed arrays; NREQ and the pointers are computed
// exactly as the layout defines them, because they are printed and compared
// with MAXSIZ. Each array has at least the size of its region (never fewer
// than a few words, so that an empty region can still be handed on), and the
// regions that the initial weights use as blocks per matrix or per stimulus
// get the extra room they need.
#pragma once

#include <cstdint>
#include <vector>

#include "core/parameters.h"

namespace korvex {

// Size in words of region k (0 ... 30) for the problem in PB. Region 26 is
// both parts a + b; region 27 has size 0 (it is the start of 26's second part).
// 64-bit arithmetic from the counts of the cards (N, NS, NSIM, MDIM, NDMX),
// so that it is exact for every problem the cards can express.
std::int64_t regionSize(int k);

// Computes PB.LOC[0..30] and PB.NREQ from the counts in PB (the last step of
// the control-card reader). 64-bit integer arithmetic, truncating division:
// the size of a problem no work area holds is still its true size.
void computePointers();

// True when every array of the problem in PB (its region, or the larger
// room allocate() gives it) has at most INT_MAX - kSlack words, the most
// that the program's 32-bit word indices address within one array. A
// problem for which it is false is refused by the size check whatever the
// capacity.
bool regionsIndexable();

struct WorkArea {
  // Words the size check allows a problem (NREQ <= capacity): the build's
  // MAXSIZ, unless the run names another capacity (--work-area). The arrays
  // are sized by the problem, never by the capacity.
  std::int64_t capacity = MAXSIZ;
  // Real regions.
  std::vector<float> DISP;    // region 0
  std::vector<float> DIST;    // region 1
  std::vector<float> WORK;    // region 2
  std::vector<float> WMAT;    // region 3 (also SORTKEY)
  std::vector<float> DSUM;    // region 4
  std::vector<float> R5;      // region 5
  std::vector<float> CONFIG;  // region 6
  std::vector<float> WSUBJ;   // region 7
  std::vector<float> WSTIM;   // region 8
  std::vector<float> R9, R10, R11, R12, R13, R14, R15, R16, R17, R18, R19, R20, R21;
  std::vector<float> R28, R29, R30;
  // Integer regions.
  std::vector<int> NCATP;   // region 22
  std::vector<int> NOBSP;   // region 23
  std::vector<int> ORDER;   // region 24
  std::vector<int> TIEBLK;  // region 25
  std::vector<int> TIEEND;  // region 26 (both parts)

  // Sizes every region for the problem in PB (after computePointers) and sets every
  // word to zero, as the job loop clears words 1 ... NREQ before an analysis.
  void allocate();

  // Spare words kept after every region, outside the region's views: an
  // empty region can still be handed on as an array.
  static constexpr int kSlack = 8;
  // The words of a region that its views may use (its size, or the larger
  // room given below), without the spare words.
  template <class T>
  static int room(const std::vector<T>& v) {
    return static_cast<int>(v.size()) - kSlack;
  }
};

}  // namespace korvex
