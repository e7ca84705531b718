/*
 * Prints three tables from the two arrays PDTUCK leaves, then hands the same arrays to RESULTS. W
 * serves two tables at once, its lower triangle the correlations and its diagonal the weights.
 */
#include "general/PDOUTT.h"
#include "general/small_matrix.h"

#include <vector>

#include "core/parameters.h"
#include "core/results.h"
#include "core/units.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {

void PDOUTT(const float* W, const float* Z, int N, int NDIM, int K, int IUNIT) {
  constexpr int LD = kSmallMatrixOrder;
  Mat<const float> w(W, LD, LD), z(Z, N, NDIM);
  const std::vector<int> dims = fmt::indices(NDIM);

  PAGE(IUNIT);
  WRITE(IUNIT,
        "(A80//' GENERAL EUCLIDEAN MODEL:  SUBJECT',I4/1X,'TUCKER''S OBLIQUE DECOMPOSITION OF THE',' GENERALIZED "
        "WEIGHT MATRIX.'//' CORRELATIONS BETWEEN OBLIQUE AXES'/'   AXIS',14X,'AXIS'/3X,(7I10))",
        PB.TITLE, K, dims);
  // The diagonal of w holds weights, so the closing 1.0 is a literal: row 3 prints w(3,1), w(3,2),
  // 1.0. An unused axis still shows 1.0 here and weight 0 below.
  for (int i = 1; i <= NDIM; ++i) {
    std::vector<float> line;
    for (int j = 1; j < i; ++j) line.push_back(w(i, j));
    line.push_back(1.0f);
    WRITE(IUNIT, "(I6,7F10.4)", i, line);
  }
  std::vector<float> weights;
  for (int j = 1; j <= NDIM; ++j) weights.push_back(w(j, j));
  WRITE(IUNIT, "(/' WEIGHTS ON OBLIQUE AXES FOR SUBJECT',I3/' SUBJECT',13X,'AXIS'/3X,(7I10))", K, dims);
  WRITE(IUNIT, "(I6,7F10.4)", K, weights);
  WRITE(IUNIT, "(/' OBLIQUE SPACE FOR SUBJECT',I3/' STIMULUS',12X,'AXIS'/3X,(7I10))", K, dims);
  for (int i = 1; i <= N; ++i) WRITE(IUNIT, "(I6,7F10.4)", i, row(z, i, NDIM));
  RESULTS.obliqueDecomposition(W, Z, LD, N, NDIM);
}

}  // namespace korvex
