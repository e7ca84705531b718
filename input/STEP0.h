#pragma once

namespace korvex {

void STEP0(int& NREQ, int& IEND);

}  // namespace korvex
