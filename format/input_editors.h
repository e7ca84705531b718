// Input editors: the text of one field to a value. The text is the part of
// the field that stands in the record: shorter than the field's width when
// the field reaches past the end of the record, empty when it starts there.
// Each returns nullptr on success, else the message of the fault
// ("EXPECTED AN INTEGER", ...). The value is left as it was on a fault.
//
// Numeric fields: leading blanks are insignificant; other blanks in the
// record are ignored under BN and read as zeros under BZ, while the blanks
// that pad a short record are never significant (under BZ, "5" in an I4
// field reads 5, not 5000); a field that is all blank
// or whose real mantissa has no digit ("+", ".", "E5") is zero, as
// gfortran reads it. A real field is
// [sign] digits [. digits] [exponent], the exponent being E, D or Q with an
// optional sign, or a sign alone, followed by digits; without a decimal
// point the rightmost d digits are the fraction; without an exponent the
// value is divided by 10**k (kP). Conversion is rounded to nearest from the
// exact decimal value. A value too large for the item is refused
// ("REAL NUMBER OUT OF RANGE", "INTEGER OUT OF RANGE"), never stored as an
// infinity; a value too small becomes the nearest subnormal or zero.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvex::fmt {

const char* inInt(std::string_view field, bool bz, int& v);
const char* inFloat(std::string_view field, int d, int k, bool bz, float& v);
const char* inDouble(std::string_view field, int d, int k, bool bz, double& v);
// [blanks] [.] T or F, in either case, then anything.
const char* inLogical(std::string_view field, bool& v);
// Aw into an item of length len: the field is the text padded with blanks
// to the width w; the rightmost len characters of a wider field, or the
// field left-justified and padded with blanks.
void inChar(std::string_view text, std::size_t w, std::string& v);

}  // namespace korvex::fmt
