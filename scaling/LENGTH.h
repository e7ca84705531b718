// Rescales the observed disparities H of a partition of N cells against its
// squared distances D, so that the disparities keep the scale of the
// distances from iteration to iteration.
//
// Only cells whose H is not MISSING take part; sums are in double precision.
// - Square data (NSIM <= 3): f = sum D^2 / sum D*H and H = f*H, so that
//   afterwards sum D*H = sum D^2.
// - Rectangular data (NSIM >= 4): with the means Dbar and Hbar of the
//   observed cells, f = sum (D-Dbar)^2 / sum (D-Dbar)(H-Hbar) and
//   H = f*H + (1-f)*Dbar, so that afterwards cov(D,H) = var(D).
// Degenerate cases: no observed cell, or a cross-product sum of 0, leaves H
// unchanged. So does a factor that is not finite or that would carry an
// observed H beyond the single-precision range (a cross-product sum that
// cancels to almost nothing), so H never becomes infinite.
#pragma once

namespace korvex {

void LENGTH(const float* D, float* H, int N);

}  // namespace korvex
