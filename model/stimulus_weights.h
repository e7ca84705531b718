// Stimulus weights of the asymmetric models, refitted by least squares on
// squared distances with the configuration and the subject weights held.
//
// The stimulus weight belongs to the row point: d(i,j,m) = sum_a w(m,a)
// s(i,a) delta(i,j,a), so the weights of stimulus i enter only the cells of
// row i, and each stimulus is fitted on its own, i = 1 ... N in turn:
//
// 1. B(a,b) = sum_j delta(i,j,a) delta(i,j,b) * sum_m w(m,a) w(m,b), inverted
//    in place by MINV (a singular matrix ends the run there);
//    s(i,a) = sum_b B^-1(b,a) c(b), c(b) = sum_j delta(i,j,b) sum_m t(i,j,m)
//    w(m,b).
// 2. Unless NNC = 1, a stimulus whose weights are not all >= 0 is refitted by
//    nonNegativeStimulusWeights.
// After all stimuli, whatever NNC: IZERO = 1 when some dimension has
// s(i,a) = 0 for every i (the solution is to be abandoned), else IZERO = 0.
//
// Arguments: f (WeightRefit) with weights = WSTIM (N x NDIM, in/out), held
// = WSUBJ (NS x NDIM), DELTA (N^2 x NDIM), TARGET (N^2 x NS), A (normal
// matrix, ld MDIM1, work), V and C (NDIM work values each) and the counts;
// NNC and IZERO (out).
// Sums are double precision; B, c, v and s are stored in single precision.
#pragma once

#include "model/weight_rules.h"

namespace korvex {

void refitStimulusWeights(const WeightRefit& f, int NNC, int& IZERO);

// Non-negative refit of the weights of stimulus i (row i of WSTIM), started
// from its unconstrained weights; the same rule as nonNegativeSubjectWeights with v = s(i,.),
// the sums running over j = 1 ... N and m = 1 ... NS:
// e = t(i,j,m) - sum_(c != b) delta(i,j,c) v(c) w(m,c), x = delta(i,j,b) w(m,b),
// v(b) = max(0, sum e x / sum x^2); at most 20 sweeps, limit 0.0005.
//
// Degenerate case: a dimension b with sum x^2 = 0 (point i coincides with
// every other point on b, or every subject weight of b is 0) leaves the
// loss independent of v(b); that weight is set to 0 instead of 0/0.
void nonNegativeStimulusWeights(int i, const WeightRefit& f);

}  // namespace korvex
