// Signed square root: the distance scale of a squared-distance value,
// sqrt(x) for x >= 0 and -sqrt(-x) for x < 0, in single precision.
#pragma once

#include <cmath>

#include "core/workers.h"

namespace korvex {

inline float signedRoot(float x) { return x >= 0.0f ? std::sqrt(x) : -std::sqrt(-x); }

// cells[0 ... count - 1] to their signed roots, in the threads of `run`
// (each cell is its own).
inline void toSignedRoots(Run& run, float* cells, int count) {
  splitLoop(run, 1, count, 10.0, [cells](int from, int to) {
    for (int c = from - 1; c < to; ++c) cells[c] = signedRoot(cells[c]);
  });
}

}  // namespace korvex
