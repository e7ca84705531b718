// The work area. Each region of the layout holds one kind of value, so the
// regions are separate typed arrays; NREQ and the pointers are computed
// exactly as the layout defines them, because they are printed and compared
// with MAXSIZ. Each array has at least the size of its region (never fewer
// than a few words, so that an empty region can still be handed on), and the
// regions that the initial weights use as blocks per matrix or per stimulus
// get the extra room they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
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

// The storage of a region: taken from the system already cleared, and not
// written when the region is sized, so that a fresh region of a large
// problem is not cleared word by word before its first use (the pages are
// cleared as they are first touched, by whichever thread touches them).
template <class T>
struct ClearedAllocator {
  using value_type = T;
  ClearedAllocator() = default;
  template <class U>
  ClearedAllocator(const ClearedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  // Sizing leaves the words as the storage has them (calloc's storage holds
  // its zero values already).
  template <class U>
  void construct(U*) noexcept {}
  template <class U>
  friend bool operator==(const ClearedAllocator&, const ClearedAllocator<U>&) noexcept {
    return true;
  }
};
template <class T>
using Region = std::vector<T, ClearedAllocator<T>>;

struct WorkArea {
  // Words the size check allows a problem (NREQ <= capacity): the build's
  // MAXSIZ, unless the run names another capacity (--work-area). The arrays
  // are sized by the problem, never by the capacity.
  std::int64_t capacity = MAXSIZ;
  // Real regions.
  Region<float> DISP;    // region 0
  Region<float> DIST;    // region 1
  Region<float> WORK;    // region 2
  Region<float> WMAT;    // region 3 (also SORTKEY)
  Region<float> DSUM;    // region 4
  Region<float> R5;      // region 5
  Region<float> CONFIG;  // region 6
  Region<float> WSUBJ;   // region 7
  Region<float> WSTIM;   // region 8
  Region<float> R9, R10, R11, R12, R13, R14, R15, R16, R17, R18, R19, R20, R21;
  Region<float> R28, R29, R30;
  // Integer regions.
  Region<int> NCATP;   // region 22
  Region<int> NOBSP;   // region 23
  Region<int> ORDER;   // region 24
  Region<int> TIEBLK;  // region 25
  Region<int> TIEEND;  // region 26 (both parts)

  // Sizes every region for the problem in PB (after computePointers) and sets every
  // word to zero, as the job loop clears words 1 ... NREQ before an analysis.
  void allocate();

  // Spare words kept after every region, outside the region's views: an
  // empty region can still be handed on as an array.
  static constexpr int kSlack = 8;
  // The words of a region that its views may use (its size, or the larger
  // room given below), without the spare words.
  template <class T>
  static int room(const Region<T>& v) {
    return static_cast<int>(v.size()) - kSlack;
  }
};

}  // namespace korvex
