/*
 * Lays typed views over the regions of a work area, with row and column counts taken from the
 * parameter block. The shapes are fixed at the call, so PB must already describe the current
 * problem, and a new problem needs a new binding.
 */
#include "core/regions.h"
#include "core/codes.h"

#include "core/parameters.h"
#include "core/run.h"

namespace korvex {

namespace {
template <class T>
Vec<T> whole(Region<T>& v) {
  return Vec<T>(v.data(), WorkArea::room(v));
}
template <class T>
Mat<T> matrix(Region<T>& v, int rows, int cols) {
  return Mat<T>(v.data(), rows, cols, WorkArea::room(v));
}
}  // namespace

Regions bindRegions(WorkArea& A) {
  const ParameterBlock& p = PB;
  const int N = p.N, NS = p.NS, MDIM = p.MDIM, MDIM1 = p.MDIM1;
  // Matches Partition::column(): with NS = 3 and N = 20, row-conditional counts are 3 x 20,
  // matrix-conditional ones 3 x 1.
  const int partitionColumns = rowConditional(p) ? N : 1;
  Regions R;
  R.DISP = whole(A.DISP);
  R.DIST = Arr3<float>(A.DIST.data(), N, N, NS, WorkArea::room(A.DIST));
  R.WORK = whole(A.WORK);
  R.WMAT = whole(A.WMAT);
  R.DSUM = matrix(A.DSUM, N, N);
  R.groupSpace = matrix(A.R5, N, MDIM1);
  // Sized by MDIM, not NDIM, which changes from solution to solution.
  R.CONFIG = matrix(A.CONFIG, N, MDIM1);
  R.WSUBJ = matrix(A.WSUBJ, NS, MDIM1);
  R.WSTIM = matrix(A.WSTIM, N, MDIM1);
  R.regressionMatrix = whole(A.R9);
  R.pointQuartic = matrix(A.R10, MDIM, MDIM);
  R.pointCubic = matrix(A.R11, MDIM, MDIM);
  R.pointQuadratic = matrix(A.R12, MDIM, MDIM);
  R.pointLinearU = whole(A.R13);
  R.pointLinearV = whole(A.R14);
  R.previousPoint = whole(A.R15);
  R.itemWork = whole(A.R16);
  R.normalMatrix = matrix(A.R17, MDIM1, MDIM1);
  R.regressionRow = whole(A.R18);
  R.dimensionWeights = whole(A.R19);
  R.fitPerMatrix = whole(A.R20);
  R.fitPerStimulus = whole(A.R21);
  // Without the generalized model both matrices are bound as 0 x 0.
  R.generalizedM1 = p.IGEN == 1 ? matrix(A.R28, N, N) : Mat<float>(A.R28.data(), 0, 0);
  R.generalizedM2 = p.IGEN == 1 ? matrix(A.R29, N, N) : Mat<float>(A.R29.data(), 0, 0);
  R.generalizedVectors = whole(A.R30);
  // Unconditional nominal data have a single category count, PB.NCAT, so no columns here.
  R.NCATP = level(p) == MeasurementLevel::nominal && !unconditional(p) ? matrix(A.NCATP, NS, partitionColumns)
                                                                       : Mat<int>(A.NCATP.data(), NS, 0, 0);
  // Unconditional data form one partition across all matrices, hence one count even when NS > 1.
  R.NOBSP = !unconditional(p) ? matrix(A.NOBSP, NS, partitionColumns) : matrix(A.NOBSP, 1, 1);
  R.ORDER = whole(A.ORDER);
  R.TIEBLK = whole(A.TIEBLK);
  R.TIEEND = whole(A.TIEEND);
  return R;
}

}  // namespace korvex
