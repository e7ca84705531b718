// Rescales weights M (ROWS x NDIM) per row (IFLAG 0) or as a whole (IFLAG 1) against the RSQ values.
#pragma once

namespace korvex {

void NORMW(float* M, int ROWS, int NDIM, float RHO, const float* RHOROW, int IFLAG);

}  // namespace korvex
