/*
 * Prints each matrix straight from A through a three-index view, in blocks of up to ten columns;
 * the rectangular test only narrows the row and column limits, so both layouts share the same
 * loops.
 */
#include "listing/OUTA.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/units.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {

void OUTA(const float* A, int N, int NM) {
  constexpr int kBlock = 10;  // columns per block of the listing

  if (NM >= 0 || N < 1) return;
  const bool rectangular = korvex::rectangular(PB);
  const int i0 = rectangular ? PB.NCOL + 1 : 1;
  const int nc = rectangular ? PB.NCOL : N;

  Arr3<const float> a(A, N, N, -NM);
  std::array<int, kBlock> heads{};
  for (int k = 1; k <= -NM; ++k) {
    for (int jb = 1; jb <= nc; jb += kBlock) {
      const int je = std::min(jb + kBlock - 1, nc);
      for (int j = jb; j <= je; ++j) heads[static_cast<size_t>(j - jb)] = j;
      // The span drops leftover numbers in a short last block: 23 columns end with 21 to 23.
      WRITE(REPORT, "(/13X,10I10)", std::span<const int>(heads.data(), static_cast<size_t>(je - jb + 1)));
      for (int i = i0; i <= N; ++i) {
        const int r = i - i0 + 1;
        // Neighbours in a row lie N elements apart in column storage, hence the stride.
        WRITE(REPORT, "(I16,10F10.3)", r, Strided<const float>{&a(i, jb, k), je - jb + 1, N});
      }
    }
  }
}

}  // namespace korvex
