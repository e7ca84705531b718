// The partitions of the cell vectors, as the conditionality NWC defines them:
// the whole vector (unconditional, one partition), every matrix (matrix
// conditional, NS partitions) or every row of every matrix (row conditional,
// NS * N partitions, matrix after matrix). Optimal scaling, normalization and
// the fit are computed per partition; every walk over them goes through
// forEachPartition, so they are numbered and delimited in one place.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/run.h"

namespace korvex {

struct Partition {
  int number = 1;  // 1 ... number of partitions, in cell order
  int first = 1;   // its first cell in the cell vectors
  int length = 0;  // its number of cells
  int matrix = 1;  // the matrix it lies in (1 for unconditional data)
  int row = 0;     // its row for row-conditional data, else 0
  // The column of its count in the NS x (1 or N) per-partition regions
  // (NOBSP, NCATP): its row, or 1.
  int column() const { return row == 0 ? 1 : row; }
  int last() const { return first + length - 1; }
};

// The number of partitions of the problem in PB.
inline int partitionCount() {
  if (unconditional(PB)) return 1;
  return matrixConditional(PB) ? PB.NS : PB.NS * PB.N;
}

// Calls visit(const Partition&) for every partition of the problem in PB,
// in cell order.
template <class Visit>
void forEachPartition(Visit&& visit) {
  const ParameterBlock& P = PB;
  if (unconditional(P)) {
    visit(Partition{1, 1, P.NTOT, 1, 0});
    return;
  }
  int number = 0;
  for (int m = 1; m <= P.NS; ++m) {
    const int matrixStart = (m - 1) * P.NCELL + 1;
    if (matrixConditional(P)) {
      visit(Partition{++number, matrixStart, P.NCELL, m, 0});
      continue;
    }
    for (int i = 1; i <= P.N; ++i) visit(Partition{++number, matrixStart + (i - 1) * P.N, P.N, m, i});
  }
}

// The matrix and the two points of cell c (1 ... NTOT) of the problem in PB:
// symmetric data hold the strict lower triangle row by row, other data the
// full N x N matrix row by row (points numbered as the configuration's rows;
// for rectangular data the column stimuli are points 1 ... NCOL).
struct CellPoints {
  int matrix = 1;
  int row = 1;     // point of the row of the cell
  int column = 1;  // point of the column of the cell
};

// The same for a problem of N points and NCELL cells a matrix, its cells the
// strict lower triangle (lowerTriangle) or the full matrix.
inline CellPoints cellPointsOf(std::int64_t c, int N, std::int64_t NCELL, bool lowerTriangle) {
  const auto m = static_cast<int>((c - 1) / NCELL + 1);
  const std::int64_t o = (c - 1) % NCELL;
  if (!lowerTriangle) return {m, static_cast<int>(o / N + 1), static_cast<int>(o % N + 1)};
  // Row i of the triangle starts at offset (i - 1)(i - 2) / 2: t = i - 1 is
  // the largest with t(t - 1) / 2 <= o, from the root, corrected exactly.
  auto t = static_cast<std::int64_t>((1.0 + std::sqrt(1.0 + 8.0 * static_cast<double>(o))) / 2.0);
  while (t > 1 && t * (t - 1) / 2 > o) --t;
  while ((t + 1) * t / 2 <= o) ++t;
  return {m, static_cast<int>(t + 1), static_cast<int>(o - t * (t - 1) / 2) + 1};
}

inline CellPoints cellPoints(int c) { return cellPointsOf(c, PB.N, PB.NCELL, symmetric(PB)); }

// The cells from cell c on, in cell order, each with what cellPointsOf gives
// it, one step a cell (no division or root at every cell).
class CellCursor {
 public:
  CellCursor(std::int64_t c, int N, std::int64_t NCELL, bool lowerTriangle)
      : at_(cellPointsOf(c, N, NCELL, lowerTriangle)), N_(N), lowerTriangle_(lowerTriangle) {}
  // From cell c of the problem in PB.
  explicit CellCursor(int c) : CellCursor(c, PB.N, PB.NCELL, symmetric(PB)) {}
  const CellPoints& operator*() const { return at_; }
  const CellPoints* operator->() const { return &at_; }
  void advance() {
    if (++at_.column < (lowerTriangle_ ? at_.row : N_ + 1)) return;
    at_.column = 1;
    if (++at_.row <= N_) return;
    ++at_.matrix;
    at_.row = lowerTriangle_ ? 2 : 1;
  }

 private:
  CellPoints at_;
  int N_;
  bool lowerTriangle_;
};

// Whether the problem has cells that hold no datum: missing cells, or the
// cells of rectangular data outside the block of row stimuli against column
// stimuli.
inline bool hasUnobservedCells() { return PB.NOBS != PB.NTOT || rectangular(PB); }

// Which of the NTOT cells hold a datum, from the data vector as the data
// reader leaves it (MISSING in missing cells): a cell that is not missing
// and, for rectangular data, lies in a row stimulus's row and a column
// stimulus's column. (The diagonal cells of rectangular data, which the
// reader keeps as observed zeros, hold no datum; those of asymmetric data
// are the matrix's own diagonal and count as observed, as in the
// iterations.)
inline std::vector<bool> observedCells(std::span<const float> data) {
  const ParameterBlock& P = PB;
  std::vector<bool> observed(data.size(), false);
  if (data.empty()) return observed;
  CellCursor at(1);
  for (size_t k = 0; k < data.size(); ++k, at.advance()) {
    if (data[k] == P.MISSING) continue;
    if (rectangular(P) && (at->row <= P.NCOL || at->column > P.NCOL)) continue;
    observed[k] = true;
  }
  return observed;
}

}  // namespace korvex
