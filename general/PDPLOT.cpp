#include "general/PDPLOT.h"

#include "report/PLOTR.h"
#include "run/PARAM.h"
#include "run/UNITS.h"
#include "run/VIEW.h"

namespace korvex {

void PDPLOT(const float* Y, int N, int NDIR, int IUNIT, int LEN) {
  Mat<const float> y(Y, N);
  if (NDIR == 1) {
    PAGE(IUNIT);
    WRITE(IUNIT, "(A80//' PLOT OF FIRST PRINCIPAL DIRECTION')", PB.TITLE);
    PLOTR(y.col(1), y.col(1), 2.5f, 2.5f, -2.5f, -2.5f, N, IUNIT, 2, LEN);
    return;
  }
  for (int j2 = 2; j2 <= NDIR; ++j2)
    for (int j1 = 1; j1 < j2; ++j1) {
      PAGE(IUNIT);
      WRITE(IUNIT, "(A80//' PLOT OF PRINCIPAL DIRECTION',I2,' (HORIZONTAL) VS.',1I2,' (VERTICAL).')", PB.TITLE, j1, j2);
      PLOTR(y.col(j1), y.col(j2), 2.5f, 2.5f, -2.5f, -2.5f, N, IUNIT, 2, LEN);
    }
}

}  // namespace korvex
