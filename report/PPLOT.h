// Draws one character plot of LINES x COLS on a unit.
#pragma once

namespace korvex {

void PPLOT(const float* X, const float* Y, int NPTS, float XMIN, float XMAX, float YMIN, float YMAX, int MODE, int IUNIT, int LINES, int COLS);

}  // namespace korvex
