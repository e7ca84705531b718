// The parameter block: the description of the current problem that every
// stage reads. The control-card reader fills it anew for every problem; the
// few cells set later name their writers below. Only those writers assign a
// member.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvex {

struct ParameterBlock {
  // --- Control parameters from the cards (values after the card reader) ---
  int NROW = 0;        // number of row stimuli, >= 3
  int NCOL = 0;        // number of column stimuli (= NROW unless rectangular)
  int NS = 0;          // number of matrices (subjects, occasions), >= 1
  int NDTYP = 0;       // measurement level: 1 ratio, 2 interval, 3 ordinal, 4 nominal
  int NSIM = 0;        // data type: 0/1 symmetric, 2/3 asymmetric, 4/5 rectangular; odd = similarities
  int NPS = 0;         // ordinal/nominal process: 1 discrete (ties stay), 2 continuous (untie)
  int NWC = 0;         // conditionality: 0 unconditional, 1 matrix, 2 row
  int NDEG = 0;        // polynomial degree of interval/ratio transformation, 1..4
  int NDMX = 0;        // cells reserved for tie blocks (ordinal), else 0
  double CUT = 0.0;    // data cutoff: a datum below CUT is missing
  int NWE = 0;         // model: 0 simple Euclidean, 1 INDSCAL, 2 TARVELOX, 3 QUENTARIS
  int NDIM = 0;        // highest dimensionality; during a solution its dimensionality (set by STEP2)
  int NDMN = 0;        // lowest dimensionality
  int NNC = 0;         // 1 negative weights permitted, 0 not
  int MAXIT = 0;       // maximum number of iterations
  float EPSI = 0.0f;   // smallest SSTRESS improvement that continues the iteration
  double STMIN = 0.0;  // SSTRESS below which the iteration stops
  int NDIR = 0;        // number of directions of the generalized Euclidean model
  int NDT = 0;         // 1 prints data, distances and disparities
  int NPT = 0;         // plot results (0 no)
  int NPH = 0;         // punch: 0 no, 1 derived, 2 initial and derived configurations
  int INDATA = 0;      // unit from which the data matrices are read (1 = the deck)
  int INITX = 0;       // initial stimulus coordinates: 0 compute, 1 compute+print, 2 read+print, other read+print+fix
  int INITXC = 0;      // initial column-stimulus coordinates, as INITX
  int INITW = 0;       // initial subject weights, as INITX
  int INITWS = 0;      // initial stimulus weights, as INITX
  int NOULB = 0;       // initial estimates of missing data: 0 bounds midpoint, other means
  int IDEBUG = 0;      // debugging listings: 0 off

  // --- Texts ---
  std::string TITLE = std::string(80, ' ');  // job title card, 80 characters
  std::string FMT = std::string(80, ' ');    // the format card in use, 80 characters

  // --- Counts and switches derived by the card reader ---
  int N = 0;             // number of points: NROW, or NROW + NCOL for rectangular data
  int NCELL = 0;         // cells per matrix: N(N-1)/2 symmetric, N*N otherwise
  int NTOT = 0;          // NCELL * NS, length of every per-cell vector
  int NSQ = 0;           // N*N
  int NSQS = 0;          // N*N*NS
  int NSOL = 0;          // number of solutions, MDIM - NDMN + 1
  int MDIM = 0;          // highest dimensionality; leading dimension of per-dimension arrays
  int MDIM2 = 0;         // MDIM^2
  int MDIM1 = 0;         // MDIM + 1
  int ICOND = 0;         // 0 when NWC = 0, else 1
  int INTCPT = 0;        // 0 for ratio data, else 1 (constant term of the interval fit)
  int IGEN = 0;          // 1 when the generalized Euclidean model is computed
  float MISSING = 0.0f;  // marker of a missing cell: the float nearest 9.0E20

  // --- Values set during the analysis ---
  int NOBS = 0;          // observed cells over all matrices (set by STEP1)
  int NCAT = 0;          // categories of nominal unconditional data (set by STEP2)
  float SSTRESS = 0.0f;  // SSTRESS of the current configuration (STEP2 and STEP3 set it from DISTP's result)
  float SSTOLD = 0.0f;   // SSTRESS of the previous iteration (STEP2, STEP3)
  int DSNORM = 0;        // 1 once INSWM has normalized DSUM (reset by STEP0)

  // --- Work-area pointers (1-based word indices), computed by computePointers ---
  // 64-bit, so that a problem too large for any work area still gets its
  // true size.
  std::array<std::int64_t, 31> LOC{};  // LOC[k] is LOCk
  std::int64_t NREQ = 0;               // required work-area size in words
};

// The highest dimensionality the program computes (NDIM <= 6), and so the
// largest order of the per-dimension arrays.
inline constexpr int kMaxDimensions = 6;

// The build's capacity of the work area in 4-byte words (a build option);
// a run may name another (WorkArea::capacity).
#ifndef KORVEX_MAXSIZ
#define KORVEX_MAXSIZ 38000
#endif
inline constexpr int MAXSIZ = KORVEX_MAXSIZ;

}  // namespace korvex
