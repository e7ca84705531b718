// INSWM: stimulus weights of the asymmetric models and the configuration
// turned to their common orientation.
//
// Contract
// - DSUM (N x N, the sum of the normalized data matrices) is divided once
//   per problem by q = sum of its squared entries / (N NS)^2 (by q itself, not
//   its root); DSNORM = 1 records that it was done, and later calls use DSUM
//   as they find it.
// - For every stimulus j the row DSUM(j, .) is regressed on the weighted
//   squared coordinate differences to all points (the design Q, N x P in
//   WMAT): the NDIM columns u_l (x_jl - x_il)^2 and, for every pair m < l,
//   the cross column 2 (x_jm - x_im)(x_jl - x_il) sqrt(u_l u_m). The
//   coefficients form the symmetric NDIM x NDIM matrix T_j (WORK, one
//   MDIM x MDIM block per stimulus). QᵀQ is summed in double precision; the
//   right-hand side and the solution use single-precision sums.
// - The dominant eigenvector g of the between-stimulus products G weights the
//   mean Z = sum_j g_j T_j; the eigenvectors R of Z turn CONFIG (CONFIG R,
//   scale unchanged), and the weight of stimulus j on dimension l is the l-th
//   diagonal entry of Rᵀ T_j R.
// - Regions, in the design's order: DSUM (in/out), CONFIG (in/out), the
//   group space (region 5, overwritten), WSTIM (out), WMAT, regions 16 and
//   18 (overwritten), region 19 (u(1 ... NDIM), in), region 17 and region 9
//   (overwritten), WORK (overwritten). CONFIG and WSTIM are N x NDIM with
//   leading dimension N. N, NS, NDIM, MDIM and DSNORM (in/out) come from the
//   parameter block, and P = NDIM (NDIM + 1) / 2.
//
// Degenerate cases (defined results)
// - Fewer equations than unknowns (N - 1 < P; the row i = j of Q is zero):
//   the regression keeps only the NDIM squared-difference columns and the
//   cross terms of T_j are 0, so it stays determined (N - 1 >= NDIM always)
//   instead of inverting a singular QᵀQ.
// - A DSUM without a non-zero entry (q = 0) is left as it is.
// - Dividing by q leaves DSUM at the reciprocal of the data's size. When its
//   largest entry then lies outside [2^-20, 2^20] (data of size below about
//   1e-6 or above 1e6, unconditional), DSUM is further scaled by the power of
//   two that brings that entry to [0.5, 1): the T_j, and with them G, would
//   otherwise overflow or underflow single precision. The weights are
//   linear in DSUM and are rescaled to a fixed sum of squares afterwards, and
//   g and R do not depend on the scale, so the results are unchanged.
// - A singular QᵀQ otherwise is handled as MINV handles it.
#pragma once

#include "core/regions.h"

namespace korvex {

void INSWM(const Regions& R);

}  // namespace korvex
