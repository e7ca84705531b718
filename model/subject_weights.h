// Subject weights of the weighted models, refitted by least squares on
// squared distances with the configuration and the stimulus weights held.
//
// The model distance of cell (i, j) of matrix m is
//   d(i,j,m) = sum_a w(m,a) * s(i,a) * delta(i,j,a),
// and refitSubjectWeights minimises sum_m sum_(i,j) (t(i,j,m) - d(i,j,m))^2 over the
// subject weights w, all N^2 ordered pairs taking part.
//
// Arguments: f (WeightRefit) with weights = WSUBJ (NS x NDIM, in/out), held
// = WSTIM (N x NDIM), DELTA (N^2 x NDIM, from squaredDifferences), TARGET
// (N^2 x NS, from buildTargets), A (the NDIM x NDIM normal matrix, ld MDIM1,
// work), V (NDIM work values: the constrained weights), C (NDIM work values:
// the right-hand sides) and the counts; NNC (1 = negative weights
// permitted) and IZERO (out).
//
// 1. The normal matrix A(a,b) = sum_(i,j) s(i,a) s(i,b) delta(i,j,a)
//    delta(i,j,b) is inverted in place by MINV (a singular matrix ends the
//    run there); w(m,.) = A^-1 c(m,.) with c(m,b) = sum_i s(i,b) sum_j
//    t(i,j,m) delta(i,j,b).
// 2. Unless NNC = 1, each matrix whose weights are not all >= 0 is refitted
//    by nonNegativeSubjectWeights (cyclic coordinate descent, weights >= 0).
// 3. Unless NNC = 1, IZERO = 1 when some dimension has w(m,a) = 0 for every
//    m (the solution is to be abandoned); otherwise IZERO = 0.
// Sums are double precision; A, c, v and w are stored in single precision.
#pragma once

#include "model/weight_rules.h"

namespace korvex {

// With a run (not null) the subjects are refitted in its threads, with the
// same bits.
struct Run;
void refitSubjectWeights(const WeightRefit& f, int NNC, int& IZERO, Run* run);
inline void refitSubjectWeights(const WeightRefit& f, int NNC, int& IZERO) { refitSubjectWeights(f, NNC, IZERO, nullptr); }

// Non-negative refit of the weights of matrix m (row m of WSUBJ), started
// from its unconstrained weights; V holds NDIM work values.
//   1. v = w(m,.). If no v(a) < 0 nothing changes.
//   2. The first negative v(a0) is set to 0; with one dimension w(m,1) = 0
//      and the refit ends.
//   3. At most 20 sweeps. The first visits b = a0+1 ... NDIM (1 ... NDIM when
//      a0 is the last dimension), later sweeps b = 1 ... NDIM. For each b,
//      over all pairs (i,j): e = t(i,j,m) - sum_(c != b) delta(i,j,c) s(i,c)
//      v(c), x = delta(i,j,b) s(i,b); v(b) = max(0, sum e x / sum x^2).
//   4. After each sweep w(m,.) = v; the refit ends when no weight moved by
//      more than 0.0005 against the weights before the sweep (before the
//      first sweep: the unconstrained weights).
// Each coordinate step is the exact minimiser of the matrix's loss along
// v(b) on v(b) >= 0, so the loss never rises during the sweeps.
//
// Degenerate case: a dimension b that carries no distance for any pair
// (every s(i,b) * delta(i,j,b) = 0) leaves the loss independent of v(b);
// its coordinate step would divide 0 by 0. Such a weight is set to 0: the
// loss does not change, and the dimension is then reported as a zero
// dimension like any other weight that became 0.
void nonNegativeSubjectWeights(int m, const WeightRefit& f);

}  // namespace korvex
