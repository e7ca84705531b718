// Rescales the observed disparities H of a partition of N cells against its squared distances D.
#pragma once

namespace korvex {

void LENGTH(const float* D, float* H, int N);

}  // namespace korvex
