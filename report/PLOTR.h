// A character plot on the screen (with its pause) and then in the report.
#pragma once

namespace korvex {

void PLOTR(const float* X, const float* Y, float XMAX, float YMAX, float XMIN, float YMIN, int NPTS, int IUNIT, int MODE, int LEN);

}  // namespace korvex
