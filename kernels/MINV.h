// MINV: replaces a small matrix by its inverse.
//
// Arguments: A (N x N at leading dimension ND >= N; in: the matrix, out: its
// inverse), N, ND. No determinant is returned.
//
// Results:
// N = 1 and N = 2: closed forms. N >= 3: Gauss-Jordan elimination with
// complete pivoting on the matrix packed at leading dimension N in the first
// N*N positions of A; the result is spread back to leading dimension ND.
// Storage of rows N+1..ND that lies within the first N*N positions is
// overwritten (it held packed columns); storage beyond position N*N is not
// touched. Among pivot candidates of equal absolute value the last one
// visited (columns in turn, rows downwards) wins.
//
// Degenerate cases: a singular matrix ends the run: a blank line and " KORVEX FATAL ERROR:
// INVERSE OF A SINGULAR MATRIX ATTEMPED." go to the report and then to the
// console (a report that just ended would leave its reader guessing), then
// stopRun(1). For N >= 3 the test is a pivot of absolute value at most
// 1e-20 (every element of the trailing submatrix that small). Orders 1 and 2
// use the same stop, with the tests that complete pivoting would apply to
// them, so that they never divide by zero:
// - N = 1: |a(1,1)| <= 1e-20;
// - N = 2: the largest |a(i,j)| is at most 1e-20, or |det| <= 1e-20 times it
//   (the second pivot), or 1/det overflows.
// The pivot records hold 30 steps, so N >= 3 is limited to N <= 30 (callers
// pass at most 15); a larger order ends the run with " KORVEX FATAL ERROR:
// ORDER OF MATRIX TO BE INVERTED EXCEEDS 30" on the report and the console. N < 1 does
// nothing.
//
// Precision: single-precision arithmetic throughout.
#pragma once

namespace korvex {

void MINV(float* A, int N, int ND);

// The same inversion, bit for bit, except that a singular matrix (by the
// tests above) returns false, leaving A partly eliminated, instead of ending
// the run; true otherwise. An order above 30 still ends the run.
bool invertRegular(float* A, int N, int ND);

}  // namespace korvex
