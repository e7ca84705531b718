// In-place inverse of an N x N matrix (leading dimension ND); a singular matrix ends the run.
// The message goes to the report and the console; orders 1 and 2 stop as well (never divide
// by zero). N <= 30. Storage of rows N+1..ND within the first N*N words is overwritten.
#pragma once

namespace korvex {

void MINV(float* A, int N, int ND);

}  // namespace korvex
