// STEP4: the final results of one solution.
//
// Purpose: the root scale, the order of the dimensions, the configuration
// and weight listings (with the weirdness of every subject), the
// configuration and weight plots, the optimally scaled data, the
// generalized Euclidean post-processing, the fit plots, the punch and
// plot-data output, the data restored for the next solution, and the
// flattened subject weights.
//
// Arguments: R, the regions, in the design's order: DISP (NTOT cells) and
// DIST (NSQS, read as a cell vector) in, on the squared scale; WMAT (N x N)
// work; CONFIG (N x NDIM), WSUBJ (NS x NDIM) and WSTIM (N x NDIM) in,
// reordered by dimension; itemWork (region 16) the order keys. K, the
// solution number (1 for the highest dimensionality). When the generalized
// post-processing is asked for, PDMAIN gets every subject in turn with its
// disparities (a full N x N matrix for symmetric data, the N*N cells row by
// row otherwise).
//
// Results: DISP and DIST hold the data of scratch unit 11 again unless K is
// the last solution; WSUBJ holds the flattened weights (the punch file and
// CPLOT.DAT have the unflattened ones); the report, NPLT and CPLOT.DAT get
// the listings.
//
// Degenerate cases, all kept defined:
// - weirdness: a dimension whose weights sum to 0 contributes v = 0; a
//   subject with no positive spread (S2 = 0) and NDIM = 1 have weirdness 0;
//   the cosine is limited to [-1, 1] before the arc cosine.
// - flattened weights: a subject whose weights sum to 0 keeps zero
//   proportions; a variable with no spread over the subjects becomes 0.
// - with NDIM = 6 a subject row carries the weirdness and six weights: it is
//   written on one line with a sixth weight field of the same width.
//
// Precision: single-precision values; sums of weights in double, stored
// once in single.
#pragma once

#include "core/regions.h"

namespace korvex {

void STEP4(const Regions& R, int K);

// Weirdness of subject I (row of the NS x NDIM weights W with column sums A).
float weirdness(const float* W, int NS, int NDIM, int I, const float* A);

}  // namespace korvex
