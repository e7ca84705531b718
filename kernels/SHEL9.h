// SHEL9: Shell sort of the keys X(1..N) into ascending order by halving
// increments N/2, N/4, ..., 1; the companions Y (4-byte items, moved but never
// read) follow their keys.
//
// Only a strictly smaller key moves down, so two equal keys are never
// exchanged directly; the sort is still not stable (a key may pass equal
// keys m places apart), and the order it leaves among equal keys is part of
// the behaviour that later iterations start from. N <= 1 changes nothing.
//
// Keys that are all distinct (no two compare equal, no NaN) have exactly
// one ascending order, which the Shell walk reaches as any sort does: such
// inputs of some size are sorted in linear time (by radix) on a copy, which
// is checked for equal neighbours; when there are any, the copy is dropped
// and the Shell walk decides the order of the ties.
#pragma once

namespace korvex {

struct Run;

void SHEL9(float* X, int* Y, int N);

// The same sort, the chains of each increment walked in the threads of
// `run` (called on the run's own thread, outside any split loop): the
// order left is the one above for any number of threads.
void SHEL9(float* X, int* Y, int N, Run& run);

}  // namespace korvex
