// The target of the model step: the disparities scaled by f = 1/(1 - S^2),
// S the SSTRESS of the iteration, laid out as an N^2 x NS array (cell
// (i, j) of matrix m at row (i-1)*N + j of column m).
//
// Symmetric data (NSIM <= 1): DISP holds the strict lower triangle of every
// matrix row by row; f times the disparity of (i, j) becomes the target of
// both (i, j) and (j, i), and the diagonal targets are 0. Other data: DISP is
// already in full-matrix order and TARGET(k) = f * DISP(k), k = 1 ... N^2*NS.
// f and every product are formed in double precision and stored once.
//
// Degenerate case: f is meaningful only for S < 1 (for square data S < 1
// holds whenever the distances are not all 0; rectangular data and
// partitions whose disparities could not be rescaled may give S >= 1).
// For S >= 1 the factor would be infinite or negative and turn the targets
// around; the targets are then the disparities themselves (f = 1).
//
// TARGET may not overlap DISP. Nothing happens when N or NS is below 1.
#pragma once

namespace korvex {

// The factor f for the SSTRESS S, with f = 1 for S >= 1.
double targetFactor(float SSTRESS);

void buildTargets(const float* DISP, float* TARGET, int N, int NS, int NSIM, float SSTRESS);

}  // namespace korvex
