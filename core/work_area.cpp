#include "core/work_area.h"
#include "core/codes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include "core/run.h"

namespace korvex {

namespace {

using Words = std::int64_t;

// The counts of the problem in 64-bit arithmetic, derived from the cards as
// the card reader derives them, so that a problem whose counts do not fit
// 32-bit integers (the card reader then leaves them unset) is still measured.
struct Counts {
  Words N, NS, MDIM, MDIM1, MDIM2, NSQ, NSQS, NTOT, NDMX;
};

Counts counts() {
  const ParameterBlock& p = PB;
  Counts c{};
  c.N = p.N;
  c.NS = p.NS;
  c.MDIM = p.MDIM;
  c.MDIM1 = p.MDIM1;
  c.MDIM2 = p.MDIM2;
  c.NSQ = c.N * c.N;
  c.NSQS = c.NSQ * c.NS;
  c.NTOT = (!symmetric(p) ? c.NSQ : c.N * (c.N - 1) / 2) * c.NS;
  c.NDMX = p.NDMX;
  return c;
}

Words regionSize(const Counts& c, int k) {
  const ParameterBlock& p = PB;
  const Words N = c.N, NS = c.NS, MDIM = c.MDIM, MDIM1 = c.MDIM1;
  const Words P = MDIM * (MDIM + 1) / 2;
  const Words perPartition = matrixConditional(p) ? NS : (rowConditional(p) ? NS * N : 0);
  switch (k) {
    case 0:
      return std::max(2 * N * NS, c.NTOT);
    case 1:
      return c.NSQS;
    case 2:
      return std::max({c.NSQ * MDIM, c.MDIM2 * N, c.NTOT, Words{2778}});
    case 3:
      return std::max(NS * NS, c.NSQ);
    case 4:
      return c.NSQ;
    case 5:
      return N * MDIM1;
    case 6:
      return std::max(4 * NS, N * MDIM1);
    case 7:
      return NS * MDIM1;
    case 8:
      return N * MDIM1;
    case 9:
      return std::max(2 * N, P * P);
    case 10:
    case 11:
    case 12:
      return c.MDIM2;
    case 13:
    case 14:
    case 15:
      return MDIM;
    case 16:
      return std::max(NS, N);
    case 17:
      return MDIM1 * MDIM1;
    case 18:
    case 19:
      return P;
    case 20:
      return NS;
    case 21:
      return N;
    case 22:
      return level(p) == MeasurementLevel::nominal ? perPartition : 0;
    case 23:
      return perPartition;
    case 24:
      return c.NTOT + 1;
    case 25:
      return c.NDMX + 1;
    case 26: {
      Words a = 1;
      if (level(p) == MeasurementLevel::ordinal)
        a = matrixConditional(p) ? NS + 1 : (rowConditional(p) ? N * NS + 1 : 1);
      Words b = 2;
      if (level(p) == MeasurementLevel::interval && linearTransformation(p) && !unconditional(p))
        b = matrixConditional(p) ? 2 * NS : 2 * NS * N;
      return a + b;
    }
    case 27:
      return 0;
    case 28:
    case 29:
      return p.IGEN == 1 ? c.NSQ : 0;
    case 30:
      return p.IGEN == 1 ? 6 * N : 0;
    default:
      return 0;
  }
}

// The words of each array: its region, or the larger room the initial
// weights use as blocks per matrix or per stimulus (MDIM x MDIM blocks per
// matrix and per stimulus in WORK, an N x P design and an NS x NS or N x N
// product matrix in WMAT, the P regression coefficients of the stimulus
// weights in R16), and at least one cell of NOBSP (unconditional data: the
// cell that carries the final-pass request).
Words arraySize(const Counts& c, int k) {
  const Words P = c.MDIM * (c.MDIM + 1) / 2;
  switch (k) {
    case 2:
      return std::max({regionSize(c, 2), c.MDIM2 * c.NS, c.MDIM2 * c.N, c.MDIM1 * c.MDIM1 * std::max(c.NS, c.N)});
    case 3:
      return std::max({regionSize(c, 3), c.N * P, c.NS * c.NS, c.NSQ});
    case 16:
      return std::max(regionSize(c, 16), P);
    case 23:
      return std::max(regionSize(c, 23), Words{1});
    default:
      return regionSize(c, k);
  }
}

}  // namespace

std::int64_t regionSize(int k) { return regionSize(counts(), k); }

bool regionsIndexable() {
  const Counts c = counts();
  for (int k = 0; k <= 30; ++k) {
    if (arraySize(c, k) > std::numeric_limits<int>::max() - WorkArea::kSlack) return false;
  }
  return true;
}

void computePointers() {
  ParameterBlock& p = PB;
  const Counts c = counts();
  p.LOC[0] = 1;
  for (int k = 0; k <= 21; ++k) p.LOC[k + 1] = p.LOC[k] + regionSize(c, k);
  p.LOC[23] = p.LOC[22] + regionSize(c, 22);
  p.LOC[24] = p.LOC[23] + regionSize(c, 23);
  p.LOC[25] = p.LOC[24] + c.NTOT + 1;
  p.LOC[26] = p.LOC[25] + c.NDMX + 1;
  Words a = 1;
  if (level(p) == MeasurementLevel::ordinal)
    a = matrixConditional(p) ? c.NS + 1 : (rowConditional(p) ? c.N * c.NS + 1 : 1);
  p.LOC[27] = p.LOC[26] + a;
  p.LOC[28] = p.LOC[26] + regionSize(c, 26);
  if (p.IGEN == 1) {
    p.LOC[29] = p.LOC[28] + c.NSQ;
    p.LOC[30] = p.LOC[29] + c.NSQ;
    p.NREQ = p.LOC[30] + 6 * c.N;
  } else {
    p.LOC[29] = p.LOC[28];
    p.LOC[30] = p.LOC[28];
    p.NREQ = p.LOC[28];
  }
}

namespace {
// Only called once regionsIndexable() holds, so every size fits an int.
// Storage kept from an earlier problem is cleared here; fresh storage comes
// cleared.
template <class T>
void sized(Region<T>& v, std::int64_t n) {
  const auto size = static_cast<size_t>(std::max<std::int64_t>(n, 0) + WorkArea::kSlack);
  if (v.capacity() >= size) {
    v.resize(size);
    std::fill(v.begin(), v.end(), T{});
    return;
  }
  Region<T>().swap(v);
  v.resize(size);
}
}  // namespace

void WorkArea::allocate() {
  const Counts c = counts();
  Region<float>* reals[] = {&DISP, &DIST, &WORK, &WMAT, &DSUM, &R5,  &CONFIG, &WSUBJ, &WSTIM, &R9,  &R10,
                            &R11,  &R12,  &R13,  &R14,  &R15,  &R16, &R17,    &R18,   &R19,   &R20, &R21};
  for (int k = 0; k <= 21; ++k) sized(*reals[k], arraySize(c, k));
  sized(NCATP, arraySize(c, 22));
  sized(NOBSP, arraySize(c, 23));
  sized(ORDER, arraySize(c, 24));
  sized(TIEBLK, arraySize(c, 25));
  sized(TIEEND, arraySize(c, 26));
  sized(R28, arraySize(c, 28));
  sized(R29, arraySize(c, 29));
  sized(R30, arraySize(c, 30));
}

}  // namespace korvex
