/*
 * Averages D within each category in one pass over the cells, then hands each cell its category's
 * mean.
 */
#include "scaling/CATSES.h"

#include <algorithm>

#include "core/view.h"

namespace korvex {

void CATSES(const float* Dp, float* Hp, const int* Pp, int L, float* Sp, int ncat) {
  Vec<const float> D(Dp, L);
  Vec<float> H(Hp, std::max(L, ncat));
  Vec<const int> P(Pp, L);
  Vec<float> S(Sp, ncat);
  Vec<float> count = H;  // the counts borrow H, which the last loop rewrites

  for (int c = 1; c <= ncat; ++c) {
    S(c) = 0.0f;
    count(c) = 0.0f;
  }
  for (int k = 1; k <= L; ++k) {
    const int c = P(k);
    // Two cells of category 2 with D 4 and 6 give S(2) = 10, count(2) = 2, mean 5.
    S(c) += D(k);
    count(c) += 1.0f;
  }
  for (int c = 1; c <= ncat; ++c) S(c) = count(c) > 0.0f ? S(c) / count(c) : 0.0f;
  for (int k = 1; k <= L; ++k) H(k) = S(P(k));
}

}  // namespace korvex
