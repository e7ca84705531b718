// PDMAIN: the generalized Euclidean post-processing of one subject.
//
// Purpose: with the final configuration held fixed, derives the subject's
// generalized weight matrix from its optimally scaled data, decomposes it
// into orthogonal principal directions with the personal subspace and into
// Tucker's oblique axes with the oblique space, lists everything in the
// report and, when NPT != 0, plots the personal subspace.
//
// Arguments: R, the regions: CONFIG (N x NDIM) in; generalizedM1 and
// generalizedM2 (N x N) work; DSUM receives the oblique space Z (N x NDIM,
// leading dimension N); generalizedVectors the personal subspace Y (N x 6);
// itemWork (N) the eigenvalues. D (N x N, on the distance scale; for
// asymmetric data D(i,j) is the cell of data row j and column i), read
// only: the estimation works on a copy, so the caller's disparities stay as
// they were for the listings that follow. K, the subject. Parameter block:
// N, NDIM, NDIR, NSIM, NPT, IDEBUG, TITLE.
//
// Degenerate cases: the decompositions need 1 <= NDIR <= NDIM. NDIR 0 asks
// for every dimension of the solution, without a note. A punched NDIR above
// NDIM (a later solution of lower dimensionality than the first) is limited
// to NDIM and a negative one replaced by NDIM, each with a note in the
// report for the first subject that says which of the two happened.
//
// Precision: single-precision storage, double sums (see the steps).
#pragma once

#include "core/regions.h"

namespace korvex {

void PDMAIN(const Regions& R, const float* D, int K);

}  // namespace korvex
