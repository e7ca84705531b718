// The partitions of the cell vectors, as the conditionality NWC defines them:
// the whole vector (unconditional, one partition), every matrix (matrix
// conditional, NS partitions) or every row of every matrix (row conditional,
// NS * N partitions, matrix after matrix). Optimal scaling, normalization and
// the fit are computed per partition; every walk over them goes through
// forEachPartition, so they are numbered and delimited in one place.
#pragma once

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

}  // namespace korvex
