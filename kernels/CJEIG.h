// The K dominant eigenpairs of a symmetric N x N matrix by simultaneous iteration.
// At most 30 iterations; column K is carried as an untested guard, so ask for one
// vector more than is used. V, W, X: N x K (leading dimension N); H: K x K at ND.
// The basis returned is always orthonormal and finite (see CJEIG.cpp).
// With a run (not null), the products A V are formed in its threads, with
// the same bits.
#pragma once

namespace korvex {

struct Run;

void CJEIG(const float* A, float* V, float* W, int N, int K, float* H, float* X, float* E, int ISTART, int ND,
           Run* run = nullptr);

}  // namespace korvex
