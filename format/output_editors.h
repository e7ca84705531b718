// Output editors: one value to the text of one field, exactly w characters.
//
// Numbers are converted from their exact binary value and rounded to the
// field's last digit, an exact tie to even. A field that cannot hold the
// value is w asterisks. As gfortran writes: the optional zero before the
// decimal point whenever the field has room (never "." alone for F with no
// decimals), a minus sign for every value whose sign bit is set (also for
// -0.0 and negative values that round to zero), "Inf", "Infinity" and
// "NaN" for values that are not finite. Where gfortran stops with an error
// (an E scale factor outside -d < k <= d+1), the field is asterisks.
//
// G editing follows ANSI X3.9-1978 13.5.9.2.3: the unrounded magnitude N
// chooses the form; 0.1 <= N < 10**d is written as F(w-n).(d-i) followed by
// n blanks (n = 4, or e+2 with Ee; 10**(i-1) <= N < 10**i), without the
// scale factor (w asterisks when that F field overflows); every other
// value, zero included, as Ew.d[Ee] with it.
#pragma once

#include <string>

namespace korvex::fmt {

std::string outInt(long long v, int w, int m, bool plus);
std::string outFixed(double x, int w, int d, int k, bool plus);
std::string outExp(double x, int w, int d, int e, int k, bool plus, char letter);
std::string outGeneral(double x, int w, int d, int e, int k, bool plus);
std::string outLogical(bool v, int w);
std::string outChar(const std::string& s, int w, bool hasWidth);
std::string stars(int w);

}  // namespace korvex::fmt
