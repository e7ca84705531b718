// The helpers of double-precision sums over single-precision storage: every
// single-precision value enters a double sum through one of these, and the
// sum is narrowed once when it is stored.
#pragma once

namespace korvex {

// A single-precision value widened for a double-precision sum.
inline double dbl(float x) { return static_cast<double>(x); }

// The exact double-precision product of two single-precision values.
inline double prod(float u, float v) { return static_cast<double>(u) * static_cast<double>(v); }

}  // namespace korvex
