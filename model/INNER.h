// The configuration update of one iteration: every point that is not fixed
// is moved, in the order i = 1 ... N, by coordinate sweeps (COEF) on its
// share of the squared-distance loss
//   sum_m sum_j (t(i,j,m) - d(i,j,m))^2   (row role),
// averaged with sum_m sum_j (t(j,i,m) - d(j,i,m))^2 (column role) for
// asymmetric and rectangular data (NSIM >= 2). Each point uses the already
// updated coordinates of the points before it.
//
// Arguments: CONFIG (N x NDIM, ld N, in/out), WSUBJ (NS x NDIM, ld NS),
// WSTIM (N x NDIM, ld N), TARGET (N^2 x NS, ld N^2, from the targets), B
// (2*N*NS work values: the residual targets of the two roles), the work
// regions of the point update (R4, T2, P: NDIM x NDIM at ld MDIM; U, V, OLD:
// NDIM values each) and NDIM. N, NS and MDIM are the extents of the views.
// Weights a model does not estimate hold 1.
// Reads NSIM, NWE, NCOL, INITX and INITXC from the parameter block.
//
// For point i, with g(a,b) = sum_m w(m,a) w(m,b) and sums over l != i:
//   P(a,b) = sum g s(i,a) s(i,b),  R(a,b) = sum g s(i,a) s(i,b) x(l,a) x(l,b),
//   T(a,b) = sum g s(i,a) s(i,b) x(l,a);
//   beta(j,m) = t(i,j,m) - sum_a x(j,a)^2 w(m,a) s(i,a) (0 for j = i), in B at
//   (m-1)*N + j; U(a) = s(i,a) sum_m w(m,a) sum_j x(j,a) beta(j,m),
//   V(a) = s(i,a) sum_m w(m,a) sum_j beta(j,m).
// Column role (NSIM >= 2): with stimulus weights (NWE >= 2) the same three
// sums with s(l,.) in place of s(i,.), averaged with the row role; then
// beta'(j,m) = t(j,i,m) - sum_a x(j,a)^2 w(m,a) s(j,a) (0 for j = i) at
// N*NS + (m-1)*N + j, U'(a) = sum_m w(m,a) sum_j s(j,a) x(j,a) beta'(j,m),
// V'(a) = sum_m w(m,a) sum_j s(j,a) beta'(j,m), averaged with U and V.
// Then R4 = 4 R, T2 = -2 T, U = -2 U, and COEF moves the point.
// Sums are double precision, stored once in single precision.
//
// Fixed points: point i keeps its coordinates when INITX = 3 and i > NCOL
// (a row stimulus of rectangular data) or INITXC = 3 and i <= NCOL (a column
// stimulus; for square data NCOL = N, so INITXC = 3 holds every point). The
// iteration does not call INNER at all when INITX = 3 holds every point.
#pragma once

#include "core/view.h"

namespace korvex {

// The work regions of one point's update.
struct PointUpdateWork {
  Mat<float> R4, T2, P;  // NDIM x NDIM, ld MDIM
  Vec<float> U, V, OLD;  // NDIM values each
};

void INNER(const Mat<float>& CONFIG, const Mat<const float>& WSUBJ, const Mat<const float>& WSTIM,
           const Mat<const float>& TARGET, const Vec<float>& B, const PointUpdateWork& work, int NDIM);

}  // namespace korvex
