/*
 * Averages V in place, one tie block at a time, reaching cells through P.
 */
#include "scaling/SES.h"

#include "core/view.h"
#include "scaling/tie_walk.h"

namespace korvex {

void SES(Vec<const int> P, Vec<const int> TIEBLK, Vec<float> V, int nobs, Vec<const int> TIEEND, int p) {
  forEachTieBlock(TIEBLK, nobs, TIEEND, p, [&](int s, int len) {
    float sum = 0.0f;
    for (int q = s; q <= s + len - 1; ++q) sum += V(P(q));
    const float mean = sum / static_cast<float>(len);
    // Writing waits for the full sum: 1, 2 and 6 all become 3.
    for (int q = s; q <= s + len - 1; ++q) V(P(q)) = mean;
  });
}

}  // namespace korvex
