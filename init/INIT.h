// INIT: the start configuration and subject weights of the models with subject
// weights, from the average scalar products B (in WMAT) and the scalar
// products B_k of every matrix (in DIST, N x N x NS).
//
// Contract
// - Classical scaling of B gives the orthonormal eigenvectors v_l and the
//   eigenvalues e_l (l = 1 ... NDIM) of B. Every matrix is projected onto
//   them, C_k(l,m) = v_l' B_k v_m / sqrt(e_l e_m), kept in WORK as MDIM x MDIM
//   blocks, one per matrix. The dominant eigenvector u of the between-matrix
//   product matrix G gives the weighted mean Z = sum_k u_k C_k, whose
//   eigenvectors R turn the scaled group space X = v sqrt(e) into CONFIG = X R.
//   The subject weights are the diagonals of H^-1 P_k H^-1 with H = CONFIG'
//   CONFIG and P_k = CONFIG' B_k CONFIG. Last, every dimension of CONFIG is
//   standardized to mean 0 and variance 1 (divisor N) and the weights are
//   multiplied by the variance it had, so the weighted squared coordinate
//   differences (the model distances) are unchanged.
// - Sums run in double precision; every stored entry is single precision.
// - Regions, in the design's order: writes WSUBJ and CONFIG; overwrites the
//   group space (region 5); reads WMAT (B) and DIST (the B_k); overwrites
//   regions 16 and 17, WORK, and WSTIM (eigen work). On return CONFIG holds
//   N x NDIM (leading dimension N), WSUBJ NS x NDIM (leading dimension NS).
//   WMAT no longer holds B: it served for G, Z and the P_k. N, NS, NDIM,
//   MDIM and MDIM1 come from the parameter block.
//
// Degenerate cases (defined results)
// - One matrix (NS = 1): G is 1 x 1 and its eigenvector is taken as u = (1)
//   without iteration (the simultaneous iteration needs an order of at least
//   two for its guard vector), so Z = C_1.
// - An eigenvalue product e_l e_m that is not positive (a null direction of
//   B) gives C_k(l,m) = 0 instead of a division by zero.
// - Z is kept with leading dimension max(NS, NDIM), so that with fewer
//   matrices than dimensions its columns do not overlap; the values are
//   those of the leading dimension NS.
// - A dimension of CONFIG with variance 0 is only centred, and its weights
//   are left as they are.
// - A singular H is handled as MINV handles it.
#pragma once

#include "core/regions.h"

namespace korvex {

void INIT(const Regions& R);

}  // namespace korvex
