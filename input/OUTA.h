// Lists the -NM square matrices A of order N.
#pragma once

namespace korvex {

void OUTA(const float* A, int N, int NM);

}  // namespace korvex
