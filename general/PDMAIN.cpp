#include "general/PDMAIN.h"

#include <array>
#include <vector>

#include "general/PDDISP.h"
#include "general/PDINWT.h"
#include "general/PDORTH.h"
#include "general/PDOUTT.h"
#include "general/PDOUTY.h"
#include "general/PDPLOT.h"
#include "general/PDSCAL.h"
#include "general/PDTUCK.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/units.h"

namespace korvex {

void PDMAIN(const float* X, const float* D, int N, int NDIM, int NDIR, int K, int NSIM, int NPT, int IUNIT, float* M1, float* Z, float* M2, float* Y, float* EVAL) {
  constexpr int MAXSW = 50;
  constexpr float EPS = 0.0005f;
  constexpr int LD = 6;

  RESULTS.generalizedSubject(K);
  int ndir = NDIR;
  if (ndir < 1 || ndir > NDIM) {
    ndir = NDIM;
    if (K == 1) WRITE(IUNIT, "(/' KORVEX MESSAGE: THE NUMBER OF DIRECTIONS IS LIMITED TO',I2/)", ndir);
  }

  const int asym = NSIM >= 2 ? 1 : 0;
  const int sim = NSIM % 2 == 1 ? 1 : 0;
  std::vector<float> data(D, D + static_cast<std::ptrdiff_t>(N) * N);
  std::array<float, LD * LD> a{}, w1{}, w2{}, w{};
  std::array<int, LD * LD> flags{};

  float SSQ = 0.0f;
  PDDISP(data.data(), N, sim, asym, SSQ);
  PDINWT(X, data.data(), Y, a.data(), M1, N, NDIM, ndir, EVAL, w1.data(), w2.data(), asym);
  PDSCAL(a.data(), X, data.data(), M1, N, NDIM, ndir, asym, IUNIT, MAXSW, EPS, M2, SSQ, flags.data(), PB.IDEBUG);
  PDORTH(a.data(), w.data(), Y, X, N, NDIM, ndir, EVAL);
  PDOUTY(a.data(), w.data(), Y, N, NDIM, ndir, K, IUNIT);
  PDTUCK(w.data(), X, Z, N, NDIM);
  PDOUTT(w.data(), Z, N, NDIM, K, IUNIT);
  if (NPT != 0) PDPLOT(Y, N, ndir, IUNIT, N);
}

}  // namespace korvex
