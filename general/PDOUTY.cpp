/*
 * Lists the weight matrix, the coefficients and the personal subspace, passing each to RESULTS
 * right after its table. It reads W as the full symmetric matrix, so it has to run while W still
 * holds A A^T, before the oblique decomposition reuses that storage.
 */
#include "general/PDOUTY.h"
#include "general/small_matrix.h"

#include <vector>

#include "core/parameters.h"
#include "core/results.h"
#include "core/units.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {

void PDOUTY(const float* A, const float* W, const float* Y, int N, int NDIM, int NDIR, int K, int IUNIT) {
  constexpr int LD = kSmallMatrixOrder;
  // The small matrices keep leading dimension LD however few dimensions are used, while y has
  // leading dimension N; the RESULTS calls below pass the same strides.
  Mat<const float> a(A, LD, LD), w(W, LD, LD), y(Y, N, NDIR);
  const std::vector<int> dims = fmt::indices(NDIM), dirs = fmt::indices(NDIR);

  WRITE(IUNIT, "(/' GENERALIZED WEIGHT MATRIX FOR SUBJECT',I3/' DIMENSION',8X,'DIMENSION'/3X,(7I10))", K, dims);
  for (int i = 1; i <= NDIM; ++i) WRITE(IUNIT, "(I6,(7F10.4))", i, row(w, i, NDIM));
  RESULTS.weightMatrix(W, LD, NDIM, NDIM);

  PAGE(IUNIT);
  WRITE(IUNIT,
        "(A80//' GENERAL EUCLIDEAN MODEL:  SUBJECT',I4/1X,' VEDRA''S ORTHOGONAL PRINCIPAL DIRECTIONS',' DECOMPOSITION "
        "OF THE GENERALIZED WEIGHT MATRIX.')",
        PB.TITLE, K);
  WRITE(IUNIT, "(/' ORTHOGONAL PRINCIPAL DIRECTION COEFFICIENTS'/' DIMENSION        DIRECTION'/3X,(7I10))", dirs);
  for (int i = 1; i <= NDIM; ++i) WRITE(IUNIT, "(I6,(7F10.4))", i, row(a, i, NDIR));
  RESULTS.principalDirections(A, LD, NDIM, NDIR);
  WRITE(IUNIT, "(/' PERSONAL SUBSPACE FOR SUBJECT',I3/' STIMULUS         DIRECTION'/3X,(7I10))", K, dirs);
  for (int i = 1; i <= N; ++i) WRITE(IUNIT, "(I6,(7F10.4))", i, row(y, i, NDIR));
  RESULTS.personalSpace(Y, N, N, NDIR);
}

}  // namespace korvex
