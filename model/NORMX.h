// Centres and scales the configuration; for the weighted models also moves
// the scale of every dimension into the weights that the model lists.
//
// CONFIG is N x NDIM (leading dimension N), WSUBJ is NS x NDIM (leading
// dimension NS), WSTIM is N x NDIM (leading dimension N); all are changed in
// place. Sums are accumulated in double
// precision and every stored value is rounded once to single precision.
//
// - Every dimension is centred on its mean.
// - NWE = 0 (simple Euclidean): the whole configuration is scaled so that
//   the sum of all squared coordinates is N*NDIM; the relative sizes of the
//   dimensions are kept. WSUBJ is not touched.
// - NWE != 0: each dimension a is scaled by f = sqrt(N / S_a) to a sum of
//   squares N, and the dimension's weights are divided by f^2, so that every
//   model distance w_ma*s_ia*(x_ia - x_ja)^2 stays as it was: WSUBJ(m,a) for
//   the models with subject weights (NWE 1 and 3), WSTIM(i,a) for the model
//   with stimulus weights only (NWE 2), whose subject weights stay 1 and are
//   never listed, so that its listed configuration and stimulus weights
//   reproduce its distances.
//
// Degenerate cases (zero divisors):
// - A dimension whose coordinates are all equal (weighted models) is left
//   centred, i.e. all zero, and its subject weights are left unchanged
//   (f = 1): no scale can be given to a zero dimension, and the distances
//   stay as they were.
// - A configuration that is a single point (simple model: every dimension
//   constant) is left centred at the origin, unscaled.
// - N <= 0 or NDIM <= 0: nothing to do.
#pragma once

namespace korvex {

void NORMX(float* CONFIG, float* WSUBJ, float* WSTIM, int N, int NS, int NDIM, int NWE);

}  // namespace korvex
