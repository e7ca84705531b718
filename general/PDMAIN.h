// Generalized Euclidean post-processing of one subject K: with the final
// configuration X (N x NDIM, leading dimension N) held fixed, derives the
// subject's generalized weight matrix from its optimally scaled data D
// (N x N on the distance scale; for asymmetric data D(i,j) is the cell of
// data row j and column i), decomposes it into orthogonal principal
// directions with the personal subspace Y and into Tucker's oblique axes
// with the oblique space Z, lists everything on IUNIT and, when NPT != 0,
// plots the personal subspace. M1, M2 (N x N) are work matrices and EVAL
// (N) a work vector.
//
// The decompositions need 1 <= NDIR <= NDIM. NDIR 0 asks for every
// dimension of the solution, without a note. A punched NDIR above NDIM (a
// later solution of lower dimensionality than the first) is limited to NDIM
// and a negative one replaced by NDIM, each with a note in the report for
// the first subject that says which of the two happened.
//
// D is read only: the estimation works on a copy, so the caller's
// disparities stay as they were for the listings that follow.
#pragma once

namespace korvex {

void PDMAIN(const float* X, const float* D, int N, int NDIM, int NDIR, int K, int NSIM, int NPT, int IUNIT, float* M1, float* Z, float* M2, float* Y, float* EVAL);

}  // namespace korvex
