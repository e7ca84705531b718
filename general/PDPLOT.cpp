#include "general/PDPLOT.h"

#include "core/codes.h"
#include "core/parameters.h"
#include "core/units.h"
#include "core/view.h"
#include "listing/PLOTR.h"
#include "core/run.h"

namespace korvex {

namespace {
// The personal subspace is plotted on the fixed range -2.5 ... 2.5 on both
// axes, the points marked by letters, with the centre axes.
constexpr float kPlotBound = 2.5f;
constexpr int kLetterPlot = 2;
}  // namespace

void PDPLOT(const float* Y, int N, int NDIR, int IUNIT, int LEN) {
  Mat<const float> y(Y, N, NDIR);
  // The personal subspace holds the stimuli, lettered as in the configuration.
  const PlotLetters letters = rectangular(PB) ? PlotLetters::columnsAndRows : PlotLetters::sequence;
  if (NDIR == 1) {
    PAGE(IUNIT);
    WRITE(IUNIT, "(A80//' PLOT OF FIRST PRINCIPAL DIRECTION')", PB.TITLE);
    PLOTR(y.col(1), y.col(1), PlotBounds::square(kPlotBound), N, IUNIT, kLetterPlot, LEN, letters);
    return;
  }
  for (int j2 = 2; j2 <= NDIR; ++j2)
    for (int j1 = 1; j1 < j2; ++j1) {
      PAGE(IUNIT);
      WRITE(IUNIT, "(A80//' PLOT OF PRINCIPAL DIRECTION',I2,' (HORIZONTAL) VS.',1I2,' (VERTICAL).')", PB.TITLE, j1, j2);
      PLOTR(y.col(j1), y.col(j2), PlotBounds::square(kPlotBound), N, IUNIT, kLetterPlot, LEN, letters);
    }
}

}  // namespace korvex
