/*
 * Takes one subject through a fixed chain of calls that share buffers. A squared copy of the data
 * yields starting coefficients in a, PDSCAL refines them with X held fixed, and PDORTH turns them
 * into scaled eigenvectors and fills w. Order matters because later steps overwrite earlier
 * results: Y and EVAL are filled by PDINWT and again by PDORTH.
 */
#include "general/PDMAIN.h"

#include <array>
#include <vector>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/regions.h"
#include "core/results.h"
#include "core/units.h"
#include "general/PDDISP.h"
#include "general/PDINWT.h"
#include "general/PDORTH.h"
#include "general/PDOUTT.h"
#include "general/PDOUTY.h"
#include "general/PDPLOT.h"
#include "general/PDSCAL.h"
#include "general/PDTUCK.h"
#include "general/small_matrix.h"
#include "core/run.h"

namespace korvex {

namespace {

// NDIR 0 asks for every dimension of each solution. A punched NDIR outside
// 1 ... NDIM is replaced by NDIM, with a note for the first subject.
int directionsUsed(int NDIR, int NDIM, int K, int IUNIT) {
  if (NDIR == 0) return NDIM;
  if (NDIR >= 1 && NDIR <= NDIM) return NDIR;
  // Later subjects get the same replacement silently: NDIR 4 with NDIM 2 returns 2 for every K,
  // but the note is written only for K = 1.
  if (K == 1) {
    if (NDIR > NDIM)
      WRITE(IUNIT, "(/' KORVEX MESSAGE: THE NUMBER OF DIRECTIONS IS LIMITED TO',I2/)", NDIM);
    else
      WRITE(IUNIT,
            "(/' KORVEX MESSAGE: THE NUMBER OF DIRECTIONS',I4,' IS NOT POSSIBLE; ALL',I2,' DIMENSIONS ARE USED'/)",
            NDIR, NDIM);
  }
  return NDIM;
}

}  // namespace

void PDMAIN(const Regions& R, const float* D, int K) {
  constexpr int MAXSW = 50;
  constexpr float EPS = 0.0005f;
  constexpr int LD = kSmallMatrixOrder;
  const int N = PB.N, NDIM = PB.NDIM, IUNIT = REPORT;
  const float* X = R.CONFIG.col(1);
  float* M1 = R.generalizedM1.col(1);
  float* M2 = R.generalizedM2.col(1);
  float* Z = R.DSUM.col(1);
  float* Y = R.generalizedVectors.at(1);
  float* EVAL = R.itemWork.at(1);

  // The RESULTS calls in PDSCAL, PDOUTY and PDOUTT pass no subject number, so K is handed over
  // here, ahead of them.
  RESULTS.generalizedSubject(K);
  const int ndir = directionsUsed(PB.NDIR, NDIM, K, IUNIT);

  const int asym = !symmetric(PB) ? 1 : 0;
  std::vector<float> data(D, D + static_cast<std::ptrdiff_t>(N) * N);
  std::array<float, LD * LD> a{}, w1{}, w2{}, w{};
  std::array<int, LD * LD> flags{};

  float SSQ = 0.0f;
  PDDISP(data.data(), N, asym, SSQ);
  PDINWT(X, data.data(), Y, a.data(), M1, N, NDIM, ndir, EVAL, w1.data(), w2.data(), asym);
  PDSCAL(a.data(), X, data.data(), M1, N, NDIM, ndir, asym, IUNIT, MAXSW, EPS, M2, SSQ, flags.data(), PB.IDEBUG);
  PDORTH(a.data(), w.data(), Y, X, N, NDIM, ndir, EVAL);
  PDOUTY(a.data(), w.data(), Y, N, NDIM, ndir, K, IUNIT);
  // PDTUCK overwrites w with correlations and axis weights, so PDOUTY has to list the weight
  // matrix before this call.
  PDTUCK(w.data(), X, Z, N, NDIM);
  PDOUTT(w.data(), Z, N, NDIM, K, IUNIT);
  if (plots(PB)) PDPLOT(Y, N, ndir, IUNIT, N);
}

}  // namespace korvex
