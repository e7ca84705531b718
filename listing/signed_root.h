// Signed square root: the distance scale of a squared-distance value,
// sqrt(x) for x >= 0 and -sqrt(-x) for x < 0, in single precision.
#pragma once

#include <cmath>

namespace korvex {

inline float signedRoot(float x) { return x >= 0.0f ? std::sqrt(x) : -std::sqrt(-x); }

}  // namespace korvex
