// SHEL9: Shell sort of the keys X(1..N) into ascending order by halving
// increments N/2, N/4, ..., 1; the companions Y (4-byte items, moved but never
// read) follow their keys.
//
// Only a strictly smaller key moves down, so two equal keys are never
// exchanged directly; the sort is still not stable (a key may pass equal
// keys m places apart), and the order it leaves among equal keys is part of
// the behaviour that later iterations start from. N <= 1 changes nothing.
#include "kernels/SHEL9.h"

#include "core/view.h"

namespace korvex {

void SHEL9(float* X, int* Y, int N) {
  Vec<float> x(X);
  Vec<int> y(Y);
  for (int m = N / 2; m > 0; m /= 2) {
    for (int j = 1; j <= N - m; ++j) {
      for (int i = j; i >= 1; i -= m) {
        const int l = i + m;
        if (!(x(l) < x(i))) break;
        const float hx = x(i);
        x(i) = x(l);
        x(l) = hx;
        const int hy = y(i);
        y(i) = y(l);
        y(l) = hy;
      }
    }
  }
}

}  // namespace korvex
