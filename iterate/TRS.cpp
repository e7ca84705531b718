/*
 * Least-squares monotone regression by pooling adjacent violators: values are gathered in P order,
 * fitted to be non-decreasing, then left in V in P order and in H at their original positions.
 */
#include "iterate/TRS.h"

#include "core/view.h"

namespace korvex {

void TRS(float* Vp, float* Hp, const int* Pp, int nobs) {
  Vec<float> V(Vp);
  Vec<float> H(Hp);
  Vec<const int> P(Pp);
  if (nobs <= 0) return;

  for (int q = 1; q <= nobs; ++q) H(q) = V(P(q));

  for (int i = 2; i <= nobs; ++i) {
    if (!(H(i - 1) > H(i))) continue;
    float sum = H(i);
    float count = 1.0f;
    float mean = sum;
    int j = i;
    // Pools backwards until the predecessor fits: 1, 3, 2 gives mean 2.5 at j = 2, hence 1, 2.5,
    // 2.5.
    for (int l = 1; l <= i - 1; ++l) {
      j = i - l;
      sum += H(j);
      count += 1.0f;
      mean = sum / count;
      const bool reachedFirst = j == 1;
      const bool predecessorFits = !reachedFirst && H(j - 1) <= mean;
      if (reachedFirst || predecessorFits) break;
    }
    for (int q = j; q <= i; ++q) H(q) = mean;
  }

  // V must take the fit first, because the scatter below overwrites H.
  for (int q = 1; q <= nobs; ++q) V(q) = H(q);
  for (int q = 1; q <= nobs; ++q) H(P(q)) = V(q);
}

}  // namespace korvex
