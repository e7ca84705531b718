// Secondary approach to ties (discrete process): within every tie block of
// partition p, the values V of the tied cells (a copy of their squared
// distances) are replaced by their mean, summed and divided in single
// precision, so that tied data get equal disparities in the monotone
// regression that follows. P, TIEBLK, TIEEND and nobs as for PRS; blocks
// that start beyond nobs (the missing cells) are not touched.
#pragma once

#include "core/view.h"

namespace korvex {

void SES(Vec<const int> P, Vec<const int> TIEBLK, Vec<float> V, int nobs, Vec<const int> TIEEND, int p);

}  // namespace korvex
