// The parameter block that the control-card reader leaves for a problem,
// for tests and benchmarks that run a stage on its own. The caller gives the
// card values (designated initializers read as the cards); the counts and
// switches the reader derives from them are computed here, in one place, so
// that a hand-made problem cannot disagree with itself.
//
// Conventions of the card values: NCOL 0 means NROW; NDMN 0 means NDIM; NDMX 0
// gives ordinal data the room of min(NTOT, 1000) tie-block cells and other
// levels none. The work-area pointers are left to the caller (computePointers), who
// may still adjust a count first.
#pragma once

#include <algorithm>

#include "core/parameters.h"

namespace korvex::test {

struct ProblemCards {
  int NROW = 4;
  int NCOL = 0;
  int NS = 1;
  int NDTYP = 1;
  int NSIM = 0;
  int NPS = 1;
  int NWC = 0;
  int NDEG = 1;
  int NDMX = 0;
  double CUT = 0.0;
  int NWE = 0;
  int NDIM = 2;
  int NDMN = 0;
  int NNC = 0;
  int MAXIT = 30;
  float EPSI = 0.001f;
  double STMIN = 0.005;
  int NDT = 0;
  int NPT = 0;
  int NPH = 0;
  int INDATA = 1;
  int INITX = 0;
  int INITXC = 0;
  int INITW = 0;
  int INITWS = 0;
  int NOULB = 0;
  int IDEBUG = 0;
};

inline ParameterBlock problemBlock(const ProblemCards& c) {
  ParameterBlock p;
  p.NROW = c.NROW;
  p.NSIM = c.NSIM;
  p.NCOL = c.NCOL > 0 ? c.NCOL : c.NROW;
  p.NS = c.NS;
  p.NDTYP = c.NDTYP;
  p.NPS = c.NPS;
  p.NWC = c.NWC;
  p.NDEG = c.NDEG;
  p.CUT = c.CUT;
  p.NWE = c.NWE;
  p.NDIM = c.NDIM;
  p.NDMN = c.NDMN == 0 ? c.NDIM : c.NDMN;
  p.NNC = c.NNC;
  p.MAXIT = c.MAXIT;
  p.EPSI = c.EPSI;
  p.STMIN = c.STMIN;
  p.NDT = c.NDT;
  p.NPT = c.NPT;
  p.NPH = c.NPH;
  p.INDATA = c.INDATA;
  p.INITX = c.INITX;
  p.INITXC = c.INITXC;
  p.INITW = c.INITW;
  p.INITWS = c.INITWS;
  p.NOULB = c.NOULB;
  p.IDEBUG = c.IDEBUG;

  const bool rectangular = c.NSIM >= 4;
  p.N = rectangular ? p.NROW + p.NCOL : p.NROW;
  p.NSQ = p.N * p.N;
  p.NSQS = p.NSQ * p.NS;
  p.NCELL = p.NSIM > 1 ? p.NSQ : p.N * (p.N - 1) / 2;
  p.NTOT = p.NCELL * p.NS;
  p.NDMX = p.NDTYP == 3 ? (c.NDMX > 0 ? c.NDMX : std::min(p.NTOT, 1000)) : 0;
  p.MDIM = p.NDIM;
  p.MDIM1 = p.NDIM + 1;
  p.MDIM2 = p.NDIM * p.NDIM;
  p.NSOL = p.MDIM - p.NDMN + 1;
  p.ICOND = p.NWC == 0 ? 0 : 1;
  p.INTCPT = p.NDTYP == 1 ? 0 : 1;
  p.MISSING = 9.0E20f;
  return p;
}

}  // namespace korvex::test
