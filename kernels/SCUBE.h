// The root of y^3 + A y^2 + B y + C = 0 at which the quartic y^4/4 + A y^3/3 + B y^2/2 + C y is lowest.
#pragma once

namespace korvex {

void SCUBE(float A, float B, float C, float& Y);

}  // namespace korvex
