#include "scaling/PRS.h"

#include "core/view.h"
#include "kernels/SHEL9.h"
#include "scaling/tie_walk.h"

namespace korvex {

void PRS(Vec<int> P, Vec<const int> TIEBLK, Vec<const float> D, int nobs, Vec<float> SORTKEY, Vec<const int> TIEEND,
         int p) {
  forEachTieBlock(TIEBLK, nobs, TIEEND, p, [&](int s, int len) {
    for (int j = 1; j <= len; ++j) SORTKEY(j) = D(P(s + j - 1));
    SHEL9(SORTKEY.at(1), P.at(s), len);
  });
}

}  // namespace korvex
