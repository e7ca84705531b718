// PDPLOT: the plots of one subject's personal subspace.
//
// Purpose: for one direction a one-dimensional plot, else one plot for
// every pair of directions, on the fixed range -2.5 ... 2.5 on both axes
// (centre axes, letters: the stimuli's letters of the configuration).
//
// Arguments: Y (N x 6, NDIR used) in; IUNIT the report unit; LEN the length
// of Y's columns (unused beyond the plot's contract).
//
// Degenerate cases: stimuli outside the range are not shown.
//
// Precision: single precision.
#pragma once

namespace korvex {

void PDPLOT(const float* Y, int N, int NDIR, int IUNIT, int LEN);

}  // namespace korvex
