/*
 * Unpacks each triangle into both halves of W, then prints W's lower part block by block; W is
 * reused, so each matrix overwrites the one before.
 */
#include "listing/OUTS.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/units.h"
#include "core/view.h"

namespace korvex {

void OUTS(const float* V, int N, int NM, int IFLAG, float* W) {
  constexpr int kBlock = 10;  // columns per block of the listing

  Mat<float> Wm(W, std::max(N, 0), std::max(N, 0));
  for (int i = 1; i <= N; ++i) Wm(i, i) = 0.0f;
  if (NM <= 0 || N < 1) return;

  Vec<const float> v(V, NM * (N * (N - 1) / 2));
  // Runs on across matrices, since their triangles follow one another in V: with N = 4, the second
  // starts at p = 7.
  int p = 0;
  std::array<int, kBlock> heads{};
  for (int k = 1; k <= NM; ++k) {
    if (IFLAG > 0) WRITE(REPORT, "(//'   MATRIX',I5)", k);
    for (int i = 2; i <= N; ++i) {
      for (int j = 1; j <= i - 1; ++j) {
        ++p;
        Wm(i, j) = v(p);
        Wm(j, i) = v(p);
      }
    }
    for (int jb = 1; jb <= N; jb += kBlock) {
      const int je = std::min(jb + kBlock - 1, N);
      for (int j = jb; j <= je; ++j) heads[static_cast<size_t>(j - jb)] = j;
      WRITE(REPORT, "(/13X,10I10)", std::span<const int>(heads.data(), static_cast<size_t>(je - jb + 1)));
      for (int i = jb; i <= N; ++i) {
        // Stops at the diagonal: with N = 12, the second block prints one value for row 11 and two
        // for row 12.
        const int last = std::min(i, je);
        WRITE(REPORT, "(I16,10F10.3)", i, Strided<float>{&Wm(i, jb), last - jb + 1, Wm.ld});
      }
    }
  }
}

}  // namespace korvex
