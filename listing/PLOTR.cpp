/*
 * Draws the same points twice through PPLOT, first on the console, then at a larger size on IUNIT.
 */
#include "listing/PLOTR.h"

#include <string>

#include "core/units.h"
#include "listing/PPLOT.h"

namespace korvex {

namespace {

constexpr int SCREENLINES = 27;
constexpr int SCREENCOLS = 80;
constexpr int REPORTLINES = 60;
constexpr int REPORTCOLS = 120;

}  // namespace

void PLOTR(const float* X, const float* Y, PlotBounds BOUNDS, int NPTS, int IUNIT, int MODE, int /*LEN*/,
           PlotLetters LETTERS) {
  PPLOT(X, Y, NPTS, BOUNDS, MODE, CONSOLE, SCREENLINES, SCREENCOLS, LETTERS);
  // Without this pause nothing is read or cleared, and the second plot follows at once.
  if (pausesAt(Pause::Plot)) {
    // Cleared only after the user has seen it.
    WRITE(CONSOLE, "(T2,'Hit <RETURN>',T76,'X')");
    std::string reply(SCREENCOLS, ' ');
    READ(CONSOLE, "(A)", reply);
    CLEAR();
  }

  // PPLOT takes BOUNDS by value, so a data range found for the console plot is worked out afresh
  // here.
  PPLOT(X, Y, NPTS, BOUNDS, MODE, IUNIT, REPORTLINES, REPORTCOLS, LETTERS);
  WRITE(IUNIT, "(T115,'X')");
}

}  // namespace korvex
