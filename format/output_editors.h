// Output editors: one value to the text of one field, written straight into
// the w characters at `field` (all of them: the editors pad with blanks).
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
//
// Cost: one exactly rounded std::to_chars per value into a buffer on the
// stack (G adds one for the magnitude); the heap only for precisions of
// hundreds of digits. An F field whose scale factor moves the rounding
// place left of the decimal point (k < -d) takes a slower exact path.
#pragma once

#include <string_view>

namespace korvex::fmt {

void outInt(char* field, int w, long long v, int m, bool plus);
void outFixed(char* field, int w, double x, int d, int k, bool plus);
void outExp(char* field, int w, double x, int d, int e, int k, bool plus, char letter);
void outGeneral(char* field, int w, double x, int d, int e, int k, bool plus);
void outLogical(char* field, int w, bool v);
// Aw: the first w characters of a longer text, or the text right-justified
// in w columns (A without a width passes w = the text's length).
void outChar(char* field, int w, std::string_view s);
void stars(char* field, int w);

}  // namespace korvex::fmt
