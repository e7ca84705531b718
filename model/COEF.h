// Coordinate sweeps for one point: the coordinates y = x(i, 1 ... NDIM) of
// point i in CONFIG (N x NDIM, ld N) are changed in place, one coordinate
// at a time, each to the exact minimiser of the point's share of the
// squared-distance loss along that coordinate with the others held.
//
// INNER prepares the sums of the point (all NDIM x NDIM, leading dimension
// MDIM): R4 = 4 R (symmetric), T2 = -2 T, P (symmetric), U (already scaled
// by -2) and V; OLD holds NDIM work values. For coordinate a, with the
// current y (the coordinates updated earlier in the sweep included):
//   c3 = 2 P(a,a);  c2 = 3 T2(a,a);
//   c1 = R4(a,a) - 2 V(a) + sum_(b != a) 2 y(b) (P(a,b) y(b) + T2(b,a));
//   c0 = -U(a) + sum_(b != a) (T2(a,b) y(b) + R4(a,b)) y(b);
//   y(a) = SCUBE(c2/c3, c1/c3, c0/c3).
// At most 30 sweeps; the point is done when a sweep moves no coordinate by
// more than 1.0E-4. The coefficients are single precision.
//
// Degenerate case: c3 = 0 (every weight of dimension a that the point's
// distances use is 0) leaves the loss independent of y(a) in exact
// arithmetic (the c1 and c0 of that coordinate vanish with it). Such a
// coordinate, and one whose quotients are not finite numbers, keeps its
// value; the other coordinates are fitted as usual.
#pragma once

namespace korvex {

void COEF(const float* R4, const float* T2, const float* P, const float* U, const float* V, int NDIM, float* CONFIG,
          int I, float* OLD, int N, int MDIM);

}  // namespace korvex
