/*
 * Copies each tie block's distances, looked up through P, to the front of SORTKEY and sorts them
 * with SHEL9, so SORTKEY needs room only for the longest block.
 */
#include "iterate/PRS.h"

#include "kernels/SHEL9.h"
#include "iterate/tie_walk.h"
#include "core/view.h"

namespace korvex {

void PRS(int* Pp, const int* TIEBLK, const float* Dp, int nobs, float* SORTKEYp, const int* TIEEND, int p) {
  Vec<int> P(Pp);
  Vec<const float> D(Dp);
  Vec<float> SORTKEY(SORTKEYp);
  forEachTieBlock(TIEBLK, nobs, TIEEND, p, [&](int s, int len) {
    for (int j = 1; j <= len; ++j) SORTKEY(j) = D(P(s + j - 1));
    SHEL9(SORTKEY.at(1), P.at(s), len);
  });
}

}  // namespace korvex
