// The matrix and points of every cell number, against a walk over the
// cells in their order (strict lower triangle or full matrix, row by row),
// for sizes up to the largest triangle the cell numbers reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/partitions.h"
#include "core/run.h"

namespace korvex {
namespace {

void problem(int NSIM, int N, int NS) {
  PB = ParameterBlock{};
  PB.NSIM = NSIM;
  PB.N = N;
  PB.NS = NS;
  PB.NCELL = static_cast<int>(symmetric(NSIM) ? std::int64_t{N} * (N - 1) / 2 : std::int64_t{N} * N);
  PB.NTOT = PB.NCELL * NS;
}

// Each cell's matrix and points, from its number and from a cursor that
// steps from the first cell (across rows and matrices).
TEST(CellPoints, EveryCellInTheOrderOfTheDataVectors) {
  for (const DataType type : {DataType::symmetricDissimilarities, DataType::asymmetricDissimilarities}) {
    const int NSIM = code(type);
    for (const int N : {2, 3, 7, 64, 301}) {
      problem(NSIM, N, 3);
      int c = 1;
      CellCursor cursor(1);
      for (int m = 1; m <= PB.NS; ++m)
        for (int i = 1; i <= N; ++i)
          for (int j = 1; j <= (symmetric(PB) ? i - 1 : N); ++j, ++c, cursor.advance()) {
            for (const CellPoints& at : {cellPoints(c), *cursor}) {
              ASSERT_EQ(at.matrix, m) << NSIM << " " << N << " " << c;
              ASSERT_EQ(at.row, i) << NSIM << " " << N << " " << c;
              ASSERT_EQ(at.column, j) << NSIM << " " << N << " " << c;
            }
          }
      EXPECT_EQ(c, PB.NTOT + 1);
    }
  }
}

// A cursor started at any cell steps as the cell numbers go.
TEST(CellPoints, ACursorFromAnyCell) {
  for (const DataType type : {DataType::symmetricDissimilarities, DataType::asymmetricDissimilarities}) {
    problem(code(type), 9, 3);
    for (int from = 1; from <= PB.NTOT; ++from) {
      CellCursor cursor(from);
      for (int c = from; c <= std::min(PB.NTOT, from + 40); ++c, cursor.advance()) {
        const CellPoints at = cellPoints(c);
        ASSERT_EQ(cursor->matrix, at.matrix) << from << " " << c;
        ASSERT_EQ(cursor->row, at.row) << from << " " << c;
        ASSERT_EQ(cursor->column, at.column) << from << " " << c;
      }
    }
  }
}

TEST(CellPoints, TheLastCellsOfTheLargestTriangles) {
  // Row starts near the limit of int cell numbers, where the root is taken
  // of numbers near 2^34 and only its exact correction makes it right.
  for (const int N : {46341, 65535}) {
    problem(code(DataType::symmetricDissimilarities), N, 1);
    const std::int64_t last = std::int64_t{N} * (N - 1) / 2;
    const std::int64_t rowStart = std::int64_t{N - 1} * (N - 2) / 2 + 1;
    for (const std::int64_t c : {rowStart - 1, rowStart, rowStart + 1, last}) {
      if (c > INT32_MAX) continue;
      const CellPoints at = cellPoints(static_cast<int>(c));
      const int row = c >= rowStart ? N : N - 1;
      EXPECT_EQ(at.row, row) << c;
      EXPECT_EQ(at.column, c >= rowStart ? c - rowStart + 1 : c - (std::int64_t{N - 2} * (N - 3) / 2)) << c;
    }
  }
}

}  // namespace
}  // namespace korvex
