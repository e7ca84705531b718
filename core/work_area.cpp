#include "core/work_area.h"
#include "core/codes.h"

#include <algorithm>
#include "core/run.h"

namespace korvex {

int regionSize(int k) {
  const ParameterBlock& p = PB;
  const int N = p.N, NS = p.NS, MDIM = p.MDIM, MDIM1 = p.MDIM1;
  const int P = MDIM * (MDIM + 1) / 2;
  const int perPartition = matrixConditional(p) ? NS : (rowConditional(p) ? NS * N : 0);
  switch (k) {
    case 0:
      return std::max(2 * N * NS, p.NTOT);
    case 1:
      return p.NSQS;
    case 2:
      return std::max({p.NSQ * MDIM, p.MDIM2 * N, p.NTOT, 2778});
    case 3:
      return std::max(NS * NS, p.NSQ);
    case 4:
      return p.NSQ;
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
      return p.MDIM2;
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
      return p.NTOT + 1;
    case 25:
      return p.NDMX + 1;
    case 26: {
      int a = 1;
      if (level(p) == MeasurementLevel::ordinal) a = matrixConditional(p) ? NS + 1 : (rowConditional(p) ? N * NS + 1 : 1);
      int b = 2;
      if (level(p) == MeasurementLevel::interval && linearTransformation(p) && !unconditional(p))
        b = matrixConditional(p) ? 2 * NS : 2 * NS * N;
      return a + b;
    }
    case 27:
      return 0;
    case 28:
    case 29:
      return p.IGEN == 1 ? p.NSQ : 0;
    case 30:
      return p.IGEN == 1 ? 6 * N : 0;
    default:
      return 0;
  }
}

void computePointers() {
  ParameterBlock& p = PB;
  p.LOC[0] = 1;
  for (int k = 0; k <= 21; ++k) p.LOC[k + 1] = p.LOC[k] + regionSize(k);
  p.LOC[23] = p.LOC[22] + regionSize(22);
  p.LOC[24] = p.LOC[23] + regionSize(23);
  p.LOC[25] = p.LOC[24] + p.NTOT + 1;
  p.LOC[26] = p.LOC[25] + p.NDMX + 1;
  int a = 1;
  if (level(p) == MeasurementLevel::ordinal) a = matrixConditional(p) ? p.NS + 1 : (rowConditional(p) ? p.N * p.NS + 1 : 1);
  p.LOC[27] = p.LOC[26] + a;
  p.LOC[28] = p.LOC[26] + regionSize(26);
  if (p.IGEN == 1) {
    p.LOC[29] = p.LOC[28] + p.NSQ;
    p.LOC[30] = p.LOC[29] + p.NSQ;
    p.NREQ = p.LOC[30] + 6 * p.N;
  } else {
    p.LOC[29] = p.LOC[28];
    p.LOC[30] = p.LOC[28];
    p.NREQ = p.LOC[28];
  }
}

namespace {
void sized(std::vector<float>& v, int n) { v.assign(static_cast<size_t>(std::max(n, 0) + WorkArea::kSlack), 0.0f); }
void sized(std::vector<int>& v, int n) { v.assign(static_cast<size_t>(std::max(n, 0) + WorkArea::kSlack), 0); }
}  // namespace

void WorkArea::allocate() {
  const ParameterBlock& p = PB;
  const int MDIM2 = p.MDIM * p.MDIM;
  const int P = p.MDIM * (p.MDIM + 1) / 2;
  // The initial weights keep MDIM x MDIM blocks per matrix and per stimulus
  // in WORK, and an N x P design (plus an NS x NS or N x N product matrix) in
  // WMAT; these may exceed the region sizes, which stay as printed.
  sized(DISP, regionSize(0));
  sized(DIST, regionSize(1));
  sized(WORK, std::max({regionSize(2), MDIM2 * p.NS, MDIM2 * p.N, p.MDIM1 * p.MDIM1 * std::max(p.NS, p.N)}));
  sized(WMAT, std::max({regionSize(3), p.N * P, p.NS * p.NS, p.NSQ}));
  sized(DSUM, regionSize(4));
  sized(R5, regionSize(5));
  sized(CONFIG, regionSize(6));
  sized(WSUBJ, regionSize(7));
  sized(WSTIM, regionSize(8));
  sized(R9, regionSize(9));
  sized(R10, regionSize(10));
  sized(R11, regionSize(11));
  sized(R12, regionSize(12));
  sized(R13, regionSize(13));
  sized(R14, regionSize(14));
  sized(R15, regionSize(15));
  sized(R16, std::max(regionSize(16), P));  // also the P regression coefficients of the stimulus weights
  sized(R17, regionSize(17));
  sized(R18, regionSize(18));
  sized(R19, regionSize(19));
  sized(R20, regionSize(20));
  sized(R21, regionSize(21));
  sized(NCATP, regionSize(22));
  sized(NOBSP, std::max(regionSize(23), 1));  // unconditional data: the cell that carries the final-pass request
  sized(ORDER, regionSize(24));
  sized(TIEBLK, regionSize(25));
  sized(TIEEND, regionSize(26));
  sized(R28, regionSize(28));
  sized(R29, regionSize(29));
  sized(R30, regionSize(30));
}

}  // namespace korvex
