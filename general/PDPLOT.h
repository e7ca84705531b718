// Plots one subject's personal subspace Y (N x 6, NDIR columns) on IUNIT:
// for one direction a one-dimensional plot, else every pair of directions,
// with the fixed range -2.5 ... 2.5 on both axes (centre axes, letters).
#pragma once

namespace korvex {

void PDPLOT(const float* Y, int N, int NDIR, int IUNIT, int LEN);

}  // namespace korvex
