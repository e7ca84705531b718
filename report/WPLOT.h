// Writes the plot-data file CPLOT.DAT for the current solution.
#pragma once

namespace korvex {

void WPLOT(const float* CONFIG, const float* WSUBJ, const float* WSTIM, int NWE, int NDIM, int N, int NS);

}  // namespace korvex
