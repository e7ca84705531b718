// Final results of one solution: the root scale, the order of the
// dimensions, the configuration and weight listings (with the weirdness of
// every subject), the configuration and weight plots, the optimally scaled
// data, the generalized Euclidean post-processing, the fit plots, the punch
// and plot-data output, the data restored for the next solution, and the
// flattened subject weights.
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
// The generalized Euclidean post-processing of subject k belongs to a higher
// layer: the caller hands it in as `generalized(D, k)`, called for every
// subject in turn with that subject's disparities D (a full N x N matrix for
// symmetric data, the N*N cells row by row otherwise). It is not called when
// the model is not the generalized one.
#pragma once

#include <functional>

namespace korvex {

using GeneralizedListing = std::function<void(const float* D, int subject)>;

void STEP4(float* DISP, float* DIST, float* WMAT, float* CONFIG, float* WSUBJ, float* LOC16, float* WSTIM, float* LOC16B, int& K, const GeneralizedListing& generalized);

// Weirdness of subject I (row of the NS x NDIM weights W with column sums A).
float WEIRD(const float* W, int NS, int NDIM, int I, const float* A);

}  // namespace korvex
