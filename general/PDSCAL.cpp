/*
 * Refines the direction coefficients one at a time and reports each sweep. PDDIST fills M1 once;
 * after that PDWGHT changes a coefficient and M1 together, so PDSTRS can measure the stress at any
 * point without recomputing distances. The closing PDSTRS call converts D and M1 to the distance
 * scale, so no further update may follow it.
 */
#include "general/PDSCAL.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/results.h"
#include "core/units.h"
#include "core/view.h"
#include "general/PDDIST.h"
#include "general/PDSTRS.h"
#include "general/PDWGHT.h"
#include "general/small_matrix.h"
#include "core/run.h"

namespace korvex {

namespace {

float sstress(float stressSum, float SSQ) { return SSQ > 0.0f ? std::sqrt(stressSum / SSQ) : 0.0f; }

// Two converged sweeps in a row end the estimation.
bool settled(int convergedInARow) { return convergedInARow >= 2; }

}  // namespace

void PDSCAL(float* A, const float* X, float* D, float* M1, int N, int NDIM, int NDIR, int ASYM, int IUNIT, int MAXSW,
            float EPS, float* M2, float SSQ, int* FLAGS, int IDEBUG) {
  constexpr int LD = kSmallMatrixOrder;
  Mat<float> a(A, LD, LD), m1(M1, N, N);
  Mat<int> flag(FLAGS, LD, LD);
  // PDDIST writes only the strict lower triangle, so the rest of M1 keeps these zeros.
  for (int j = 1; j <= N; ++j)
    for (int i = 1; i <= N; ++i) m1(i, j) = 0.0f;
  for (int q = 1; q <= LD; ++q)
    for (int p = 1; p <= LD; ++p) flag(p, q) = 0;

  WRITE(IUNIT,
        "(1X,'DERIVATION OF THE GENERALIZED WEIGHT MATRIX.'//' INITIAL DIRECTION COEFFICIENTS'/' DIMENSION        "
        "DIRECTION'/3X,(7I10))",
        fmt::indices(NDIR));
  for (int i = 1; i <= NDIM; ++i) WRITE(IUNIT, "(I6,(7F10.4))", i, row(a, i, NDIR));
  RESULTS.initialDirections(A, LD, NDIM, NDIR);
  if (IDEBUG == 1) {
    WRITE(IUNIT, "(/' HISTORY OF ITERATIONS'/'   ITER   CHANGE   SSTRESS','   IMPROVE',T42,'DELTA  Q  P KNT')");
  } else {
    WRITE(IUNIT, "(/' HISTORY OF ITERATIONS'/'   ITER   CHANGE   SSTRESS','   IMPROVE')");
  }

  PDDIST(X, A, N, NDIM, NDIR, M1);
  // Any value but -1 selects the normal mode of PDSTRS, which leaves D and M1 squared.
  float R = 0.0f;
  float S = 0.0f;
  PDSTRS(D, M1, N, ASYM, S, R);
  WRITE(IUNIT, "(5X,'0',3X,'INITIAL',F10.5)", sstress(S, SSQ));
  RESULTS.generalizedStart(sstress(S, SSQ));

  // Starting at 1 lets a quiet first sweep reach 2 and stop; after a sweep with a larger change
  // the count is 0 and two quiet sweeps are needed.
  int inARow = 1;
  int updates = 0;
  float lastSweep = S;  // stress sum after the previous sweep
  float lastLine = S;   // stress sum at the previous update line
  for (int t = 1; t <= MAXSW; ++t) {
    float change = 0.0f;
    for (int q = 1; q <= NDIR; ++q)
      for (int p = 1; p <= NDIM; ++p) {
        if (flag(p, q) != 0) continue;
        float delta = 0.0f;
        PDWGHT(A, X, M1, D, N, NDIM, M2, p, q, ASYM, delta);
        change = std::max(change, std::fabs(delta));
        // A change of exactly EPS is not flagged, yet it still counts as converged in the test
        // after the sweep.
        if (std::fabs(delta) < EPS) flag(p, q) = 1;
        if (IDEBUG == 1) {
          ++updates;
          // The per-update stress goes into its own variable and is compared with lastLine, so the
          // debug history does not disturb the sweep's S and lastSweep.
          float now = 0.0f;
          float r = 0.0f;
          PDSTRS(D, M1, N, ASYM, now, r);
          WRITE(IUNIT, "(I6,4F10.5,3I3)", t, change, sstress(now, SSQ), lastLine - now, delta, q, p, updates);
          lastLine = now;
        }
      }
    float r = 0.0f;
    PDSTRS(D, M1, N, ASYM, S, r);
    WRITE(IUNIT, "(I6,3F10.5)", t, change, sstress(S, SSQ), lastSweep - S);
    RESULTS.generalizedSweep(t, change, sstress(S, SSQ), lastSweep - S);
    lastSweep = S;
    if (change > EPS) {
      inARow = 0;
      continue;
    }
    ++inARow;
    if (settled(inARow)) break;
    // The quiet sweep may have skipped flagged coefficients, so clearing the flags makes the
    // confirming sweep test all of them.
    for (int q = 1; q <= LD; ++q)
      for (int p = 1; p <= LD; ++p) flag(p, q) = 0;
  }

  float stress1 = 0.0f;
  float rsq = -1.0f;
  PDSTRS(D, M1, N, ASYM, stress1, rsq);
  WRITE(
      IUNIT,
      "(/' FIT MEASURES (OF DISTANCES TO DISPARITIES)'/' KRUSKAL''S STRESS (1) =',F6.3/' SQUARED CORRELATION  =',F6.3)",
      stress1, rsq);
  RESULTS.generalizedFit(stress1, rsq);
}

}  // namespace korvex
