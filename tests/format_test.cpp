// The formatted-record layer against hand-checked records: one line per case.
#include "format/format.h"

#include <gtest/gtest.h>

#include "tests/support/vector_view.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/view.h"
#include "format/items.h"

namespace korvex::fmt {
namespace {

// The array holds one extra empty Item because a call such as W("(I5)") passes no values and C++
// has no arrays of length zero. The span's length leaves the extra element out.
template <class... T>
std::vector<std::string> W(std::string_view f, const T&... xs) {
  const Item items[sizeof...(T) + 1] = {item(xs)..., Item{}};
  return write(Format::parse(f), std::span<const Item>(items, sizeof...(T)));
}
// Anything but exactly one record comes back as a text such as "<2 records>", so a wrong record
// count fails the comparison readably and r[0] is never taken from an empty vector.
template <class... T>
std::string W1(std::string_view f, const T&... xs) {
  const std::vector<std::string> r = W(f, xs...);
  return r.size() == 1 ? r[0] : "<" + std::to_string(r.size()) + " records>";
}
using Recs = std::vector<std::string>;

// The targets are taken by non-const reference, so read stores into the test's own variables and a
// test can check both the result and what was assigned. One variable may be passed twice; the
// later field then wins.
template <class... T>
ReadResult R(std::string_view f, const Recs& recs, T&... xs) {
  const Item items[sizeof...(T) + 1] = {item(xs)..., Item{}};
  VectorSource src(recs);
  return read(Format::parse(f), src, std::span<const Item>(items, sizeof...(T)));
}

// Gives the 1-based column of the fault, or 0 when the text parses; the two cannot be confused
// because columns start at 1. It also checks in passing that the error carries the whole format
// text.
int parseFault(std::string_view f) {
  try {
    Format::parse(f);
  } catch (const FormatError& e) {
    EXPECT_EQ(e.text, std::string(f));
    return e.position;
  }
  return 0;
}

// A number that does not fit fills its field with asterisks, and the sign counts towards the
// width: -5 fits I2 but not I1.
TEST(FormatWrite, IntegerFields) {
  EXPECT_EQ(W1("(I5)", 42), "   42");
  EXPECT_EQ(W1("(I5)", -42), "  -42");
  EXPECT_EQ(W1("(I3)", 1234), "***");
  EXPECT_EQ(W1("(I2)", -5), "-5");
  EXPECT_EQ(W1("(I1)", -5), "*");
  // The number after the point is the least count of digits, padded with zeros: 7 gives 007, with
  // the sign outside it. With a minimum of 0, the value zero prints no digit at all.
  EXPECT_EQ(W1("(I6.3)", 7), "   007");
  EXPECT_EQ(W1("(I6.3)", -7), "  -007");
  EXPECT_EQ(W1("(I4.0)", 0), "    ");
  EXPECT_EQ(W1("(SP,I4,SS,I4,SP,I4,S,I4)", 5, 5, 0, 5), "  +5   5  +0   5");
  // The magnitude 2147483648 is not an int, so negating the value first would overflow. With its
  // sign it fills all 11 columns.
  EXPECT_EQ(W1("(I11)", std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(W1("(i5,i3)", 1, 2), "    1  2");
}

// The zero before the point is optional and goes first when the width is short: 0.5 is 0.50 in
// F4.2 but .50 in F3.2. Ties round to even, judged on the exact binary value.
TEST(FormatWrite, FixedFields) {
  EXPECT_EQ(W1("(F8.3)", 3.14159f), "   3.142");
  EXPECT_EQ(W1("(F4.2)", 0.5f), "0.50");
  EXPECT_EQ(W1("(F3.2)", 0.5f), ".50");
  EXPECT_EQ(W1("(F4.2)", -0.5f), "-.50");
  // A negative value that rounds to zero keeps its minus sign.
  EXPECT_EQ(W1("(F5.2)", -0.001f), "-0.00");
  EXPECT_EQ(W1("(F5.0)", 2.5f), "   2.");
  EXPECT_EQ(W1("(F5.0)", 3.5f), "   4.");
  EXPECT_EQ(W1("(F6.1)", 0.25f), "   0.2");  // exact tie to even
  EXPECT_EQ(W1("(F6.1)", 0.35f), "   0.3");  // 0.3499999940...
  // Zero needs at least one digit beside the point, so one column is too few, while F2.1 can drop
  // the leading zero and print .0.
  EXPECT_EQ(W1("(F1.0)", 0.0f), "*");
  EXPECT_EQ(W1("(F2.1)", 0.0f), ".0");
  EXPECT_EQ(W1("(F5.1)", 12345.0f), "*****");
  // The width is judged after rounding: 999.96 becomes 1000.0, six characters for five columns,
  // while 99.96 becomes 100.0 and just fits.
  EXPECT_EQ(W1("(F5.1)", 999.96f), "*****");
  EXPECT_EQ(W1("(F5.1)", 99.96f), "100.0");
  // On output with F, the scale factor multiplies the printed value by a power of ten: 2P turns
  // 1234.5 into 123450.0, and -2P turns it into 12.345, printed as 12.3.
  EXPECT_EQ(W1("(2PF8.1)", 1234.5f), "123450.0");
  EXPECT_EQ(W1("(-2PF8.1)", 1234.5f), "    12.3");
  EXPECT_EQ(W1("(F7.2)", 0.005), "   0.01");  // 0.005000000000000000104
  EXPECT_EQ(W1("(F7.2)", 0.004), "   0.00");
  EXPECT_EQ(W1("(F3.0)", 0.5), " 0.");
  EXPECT_EQ(W1("(F3.0)", 0.51), " 1.");
  EXPECT_EQ(W1("(SP,F6.2)", 1.0f), " +1.00");
}

TEST(FormatWrite, ExponentFields) {
  EXPECT_EQ(W1("(E12.4)", -0.000123f), " -0.1230E-03");
  EXPECT_EQ(W1("(E10.3)", 0.0f), " 0.000E+00");
  EXPECT_EQ(W1("(E9.3)", 1.0f), "0.100E+01");
  EXPECT_EQ(W1("(E8.3)", -1.0f), "********");
  // A three-digit exponent takes the place of the letter E when no exponent width is given. With
  // E1 the exponent -11 cannot fit one digit, so the whole field becomes asterisks.
  EXPECT_EQ(W1("(E12.3)", 1.0e-120), "   0.100-119");
  EXPECT_EQ(W1("(E12.3E1)", 1.0e-12f), "************");
  EXPECT_EQ(W1("(E12.3E3)", 1.0e-12f), "  0.100E-011");
  // The scale factor moves the point and the exponent makes up for it, so the value is unchanged.
  // 1P puts one digit before the point and keeps d digits after it; -1P puts one zero after the
  // point and leaves d-1 significant digits.
  EXPECT_EQ(W1("(1PE12.4)", 1234.5678), "  1.2346E+03");
  EXPECT_EQ(W1("(-1PE12.4)", 1234.5678), "  0.0123E+05");
  // With d = 3 the largest usable scale factor is 4, which leaves no digit after the point; 5P is
  // out of range and gives asterisks.
  EXPECT_EQ(W1("(4PE12.3)", 1.0e-12f), "   1000.E-15");
  EXPECT_EQ(W1("(5PE12.3)", 1.0e-12f), "************");
  EXPECT_EQ(W1("(D12.4)", 1234.5678), "  0.1235D+04");
  // Rounding 0.99996 to three digits carries into a new digit, so the exponent must rise from 1 to
  // 2.
  EXPECT_EQ(W1("(E10.3)", 9.9996f), " 0.100E+02");
}

// The value before rounding chooses the form: 0.0999999 is below 0.1 and takes the E form although
// it prints as 0.100, while 999.96 is below 1000 and stays in the F form although it prints as
// 1000. The F form ends in blanks where the exponent would stand: four, or five under E3.
TEST(FormatWrite, GeneralFieldsByUnroundedMagnitude) {
  EXPECT_EQ(W1("(G10.3)", 0.0f), " 0.000E+00");
  EXPECT_EQ(W1("(G10.3)", 0.0999999f), " 0.100E+00");
  EXPECT_EQ(W1("(G10.3)", 0.1f), " 0.100    ");
  EXPECT_EQ(W1("(G10.3)", 1.5f), "  1.50    ");
  EXPECT_EQ(W1("(G10.3)", 9.9996f), " 10.00    ");
  EXPECT_EQ(W1("(G10.3)", 999.96f), " 1000.    ");
  EXPECT_EQ(W1("(G10.3)", 1000.0f), " 0.100E+04");
  EXPECT_EQ(W1("(G12.3E3)", 1.5f), "   1.50     ");
  // The scale factor has no effect while G uses the F form, and applies again once 15000 calls for
  // the E form.
  EXPECT_EQ(W1("(1PG10.3)", 1.5f), "  1.50    ");
  EXPECT_EQ(W1("(1PG10.3)", 15000.0f), " 1.500E+04");
  EXPECT_EQ(W1("(G5.1)", 0.5f), "*****");  // the F part overflows: the whole field
  EXPECT_EQ(W1("(G11.4)", 9999.6f), " 10000.    ");
  EXPECT_EQ(W1("(G11.4)", 10000.0f), " 0.1000E+05");
  EXPECT_EQ(W1("(G11.4)", 9999.4f), "  9999.    ");
}

// The full word needs 8 columns, or 9 with the minus sign; narrower fields get the short form.
// That is why -inf in F8.1 prints as -Inf, and why three columns are too few for it.
TEST(FormatWrite, NotFiniteAsGfortran) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(W1("(F8.1,F8.1)", inf, -inf), "Infinity    -Inf");
  EXPECT_EQ(W1("(F5.1)", inf), "  Inf");
  EXPECT_EQ(W1("(F9.1)", -inf), "-Infinity");
  EXPECT_EQ(W1("(F3.1)", -inf), "***");
  EXPECT_EQ(W1("(F4.1)", -inf), "-Inf");
  EXPECT_EQ(W1("(F4.1)", std::numeric_limits<float>::quiet_NaN()), " NaN");
}

// Characters are set to the right in a wide field and cut to their first ones in a narrow field.
TEST(FormatWrite, CharactersAndLogicals) {
  EXPECT_EQ(W1("(A)", std::string("abc")), "abc");
  EXPECT_EQ(W1("(A5)", std::string("abc")), "  abc");
  EXPECT_EQ(W1("(A2)", std::string("abc")), "ab");
  EXPECT_EQ(W1("(L3,L1)", 1, 0), "  TF");
  EXPECT_EQ(W1("(' X=',I3,' IT''S')", -7), " X= -7 IT'S");
  // H takes its characters by count, so the comma inside 3HA,C is text and the one after it is the
  // separator.
  EXPECT_EQ(W1("(1X,3HA,C,I2)", 5), " A,C 5");
}

// Moving the position alone does not lengthen a record; only characters written later fill the gap
// with blanks. Trailing X and T therefore leave no blanks behind.
TEST(FormatWrite, Positioning) {
  EXPECT_EQ(W1("(I5,5X)", 0), "    0");
  EXPECT_EQ(W1("(I5,T20)", 0), "    0");
  EXPECT_EQ(W1("(5X)"), "");
  // A goes to column 5 and B to 2; TR1 skips column 3, so C lands in 4; TL4 goes back from 5 to 1
  // for D. In the next case TL10 stops at column 1, and Z overwrites the a.
  EXPECT_EQ(W1("(T5,'A',T2,'B',TR1,'C',TL4,'D')"), "DB CA");
  EXPECT_EQ(W1("(A,TL10,A)", std::string("abc"), std::string("Z")), "Zbc");
  EXPECT_EQ(W1("(2X,A,3X,A)", std::string("a"), std::string("b")), "  a   b");
}

// When items remain at the closing parenthesis, a new record starts and control goes back to the
// last inner group, repeat count included, or to the start if there is none. So (I3,2(I2,I1)) puts
// 6 and 7 through the group only.
TEST(FormatWrite, RecordsAndReversion) {
  EXPECT_EQ(W("(2I4)", 1, 2, 3, 4, 5), (Recs{"   1   2", "   3   4", "   5"}));
  EXPECT_EQ(W("(I3,(2I3))", 1, 2, 3, 4, 5, 6), (Recs{"  1  2  3", "  4  5", "  6"}));
  EXPECT_EQ(W("(I3,2(I2,I1))", 1, 2, 3, 4, 5, 6, 7), (Recs{"  1 23 45", " 67"}));
  EXPECT_EQ(W("('A',(I2),'B',(I3))", 1, 2, 3), (Recs{"A 1B  2", "  3"}));
  EXPECT_EQ(W("(I2/I2)", 1, 2), (Recs{" 1", " 2"}));
  // Each slash ends a record: one empty record before the value, then the value's own, then two
  // more empty ones.
  EXPECT_EQ(W("(/I2//)", 1), (Recs{"", " 1", "", ""}));
  // Once the items run out, text is still written up to the next data field; a colon stops it
  // earlier.
  EXPECT_EQ(W("(I2,:,' END')", 1), (Recs{" 1"}));
  EXPECT_EQ(W("(I2,' END')", 1), (Recs{" 1 END"}));
  EXPECT_EQ(W("(' A',I2,' B',I2)", 1), (Recs{" A 1 B"}));
  EXPECT_EQ(W("(I5)"), (Recs{""}));
  EXPECT_EQ(W("('NO ITEMS')"), (Recs{"NO ITEMS"}));
  EXPECT_EQ(W("('X')", 1), (Recs{"X"}));  // no field for the item: not a loop
  const std::vector<float> v{1, 2, 3, 4, 5};
  EXPECT_EQ(W("(1X,3F4.1)", v), (Recs{"  1.0 2.0 3.0", "  4.0 5.0"}));
}

// Reversion repeats only the inner group, so SP and 1P are not met again and must still hold for
// the second record.
TEST(FormatWrite, ScaleAndSignPersistAcrossReversion) {
  EXPECT_EQ(W("(SP,1P,(E10.2))", 1.0f, 2.0f), (Recs{" +1.00E+00", " +2.00E+00"}));
}

// By columns, row 2 lies at a[1], a[3] and a[5], so the item must step over two elements at a
// time.
TEST(FormatWrite, StridedRowOfAMatrix) {
  float a[6] = {1, 2, 3, 4, 5, 6};  // 2 x 3 by columns
  const Mat<float> A(a, 2, 3);
  EXPECT_EQ(W1("(3F4.0)", row(A, 2, 3)), "  2.  4.  6.");
}

// Blanks within a field are ignored unless BZ makes them zeros: "1 2 " is 12 under BN and 1020
// under BZ. An all-blank field or an empty record reads as 0, not as a fault.
TEST(FormatRead, Integers) {
  int i = -1, j = -1;
  EXPECT_EQ(R("(I5)", {"   12"}, i).status, ReadResult::Ok);
  EXPECT_EQ(i, 12);
  R("(I5)", {"     "}, i);
  EXPECT_EQ(i, 0);
  R("(I5)", {""}, i);
  EXPECT_EQ(i, 0);
  R("(I5)", {" - 3 "}, i);
  EXPECT_EQ(i, -3);
  R("(BZ,I4,BN,I4)", {"1 2 1 2 "}, i, j);
  EXPECT_EQ(i, 1020);
  EXPECT_EQ(j, 12);
  R("(I2,I3)", {"123456"}, i, j);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(j, 345);
}

// The decimals in the format apply only when the field has no point: 314 under F5.2 is 3.14. They
// apply before a written exponent, so 15E2 under F6.1 is 1.5E2, which is 150.
TEST(FormatRead, Reals) {
  float x = 0, y = 0;
  R("(F5.2)", {"  314"}, x);
  EXPECT_EQ(x, 3.14f);
  R("(F5.2)", {" 3.14"}, x);
  EXPECT_EQ(x, 3.14f);
  R("(F6.1)", {"1.5E3"}, x);
  EXPECT_EQ(x, 1500.0f);
  R("(F6.1)", {"1.5+3"}, x);
  EXPECT_EQ(x, 1500.0f);
  R("(F6.1)", {"15E2"}, x);
  EXPECT_EQ(x, 150.0f);
  R("(E10.3)", {" 1.5d-2"}, x);
  EXPECT_EQ(x, 0.015f);
  // On input the scale factor divides, here by 100, but only when the field has no exponent of its
  // own.
  R("(2PF6.0)", {"150"}, x);
  EXPECT_EQ(x, 1.5f);
  R("(2PF6.0)", {"150E0"}, x);
  EXPECT_EQ(x, 150.0f);
  R("(BZ,F4.1)", {"1 2 "}, x);
  EXPECT_EQ(x, 102.0f);
  R("(F4.1,F4.1)", {"   1"}, x, y);
  EXPECT_EQ(x, 0.1f);
  EXPECT_EQ(y, 0.0f);
  double d = 0;
  R("(D25.0)", {"0.1"}, d);
  EXPECT_EQ(d, 0.1);
  // 16777217 lies halfway between two floats, and the tie goes to the even one.
  R("(F10.0)", {"16777217"}, x);  // nearest float from the decimal, not via double
  EXPECT_EQ(x, 16777216.0f);
}

// A record shorter than the format is padded with blanks for A fields, as
// on a card (gfortran reads a short field instead and would give "hijkl"'s
// last three characters). The padding is never read as digits: under BZ
// only the blanks that stand in the record are zeros.
TEST(FormatRead, ShortRecordsPadCharactersButNeverDigits) {
  // In the table, "5" and "5   " differ under BZ because the second record really holds three
  // blanks, giving 5000. Blanks before the first digit add nothing, so " -1" stays -1.
  struct Case {
    const char* format;
    const char* record;
    int value;
  } const ints[] = {
      {"(BZ,I4)", "5", 5}, {"(BZ,I3)", "1", 1},      {"(BZ,I4)", "1 2", 102},     {"(BZ,I4)", "5   ", 5000},
      {"(BZ,I4)", "", 0},  {"(BZ,2X,I4)", "7 5", 5}, {"(BZ,T3,I4)", "xx -1", -1}, {"(BN,I4)", "1 2", 12},
  };
  for (const Case& c : ints) {
    int i = -1;
    EXPECT_EQ(R(c.format, {c.record}, i).status, ReadResult::Ok) << c.format << " on '" << c.record << "'";
    EXPECT_EQ(i, c.value) << c.format << " on '" << c.record << "'";
  }
  float x = 1;
  // The digits are 1, 0 and 5, and two implied decimals make 1.05; counting the three missing
  // columns as zeros would give 1050.
  R("(BZ,F6.2)", {"1 5"}, x);
  EXPECT_EQ(x, 1.05f);
  R("(BZ,F4.1)", {"1"}, x);
  EXPECT_EQ(x, 0.1f);
  R("(BZ,E8.1)", {"1.5E1"}, x);
  EXPECT_EQ(x, 15.0f);
  std::string a(3, '?');
  // A field wider than the variable gives its rightmost characters: columns 8 to 10 here. In the
  // next case the second field is "hijkl" and five blanks, so its last three are blank.
  R("(A10)", {"abcdefghijkl"}, a);
  EXPECT_EQ(a, "hij");
  R("(A7,A10)", {"abcdefghijkl"}, a, a);
  EXPECT_EQ(a, "   ");
  R("(A5)", {"ab"}, a);
  EXPECT_EQ(a, "   ");
  std::string b(6, '?');
  R("(A4)", {"ab"}, b);
  EXPECT_EQ(b, "ab    ");
  // An exponent with no digits before it reads as zero.
  R("(F5.0)", {"E5"}, x);
  EXPECT_EQ(x, 0.0f);
}

TEST(FormatRead, CharactersAndLogicals) {
  std::string a(3, '?'), b(3, '?'), c(3, '?');
  R("(A5,A2,A)", {"abcdefghijkl"}, a, b, c);
  EXPECT_EQ(a, "cde");
  EXPECT_EQ(b, "fg ");
  EXPECT_EQ(c, "hij");
  int t = -1, f = -1;
  // A logical field may start with blanks and a point; after T or F the rest is ignored.
  R("(L3,L5)", {"  T.FALS"}, t, f);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(f, 0);
}

// A slash or a reversion asks for a further record, and when there is none the status is End, with
// the items already read still counted. An empty format still takes up one record.
TEST(FormatRead, RecordsSlashesAndReversion) {
  int i = 0, j = 0, k = 0;
  ReadResult r = R("(2I3)", {"  1  2", "  3"}, i, j, k);
  EXPECT_EQ(r.status, ReadResult::Ok);
  EXPECT_EQ(r.records, 2);
  EXPECT_EQ(k, 3);
  r = R("(I3/I3)", {"  1"}, i, j);
  EXPECT_EQ(r.status, ReadResult::End);
  EXPECT_EQ(r.assigned, 1);
  r = R("()", {"skipped", "next"});
  EXPECT_EQ(r.status, ReadResult::Ok);
  EXPECT_EQ(r.records, 1);
  r = R("(I3)", {}, i);
  EXPECT_EQ(r.status, ReadResult::End);
  EXPECT_EQ(r.records, 0);
  std::vector<float> v(5);
  // With no inner group the whole format starts again, so T3 skips the two leading characters of
  // each record.
  r = R("(T3,2F2.0)", {"xx1 2 ", "xx3 4 ", "xx5"}, v);
  EXPECT_EQ(r.status, ReadResult::Ok);
  EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4, 5}));
}

// Columns count from 1 and include both ends. Items before the fault keep their new values, and
// the faulty one is left as it was.
TEST(FormatRead, FaultsGiveColumnsFieldAndMessage) {
  int i = 7, j = 7;
  ReadResult r = R("(I3,I5)", {"  1  2x3"}, i, j);
  EXPECT_EQ(r.status, ReadResult::Bad);
  EXPECT_EQ(r.firstCol, 4);
  EXPECT_EQ(r.lastCol, 8);
  EXPECT_EQ(r.field, "  2x3");
  EXPECT_EQ(r.message, "EXPECTED AN INTEGER");
  EXPECT_EQ(r.assigned, 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 7);
  float x = 0;
  EXPECT_EQ(R("(F5.0)", {"1.5E"}, x).message, "EXPECTED A REAL NUMBER");
  EXPECT_EQ(R("(F5.0)", {"1E40"}, x).message, "REAL NUMBER OUT OF RANGE");
  EXPECT_EQ(R("(I11)", {"2147483648"}, i).message, "INTEGER OUT OF RANGE");
  // The lowest int is accepted although its magnitude alone is out of range.
  EXPECT_EQ(R("(I11)", {"-2147483648"}, i).status, ReadResult::Ok);
  EXPECT_EQ(i, std::numeric_limits<int>::min());
  EXPECT_EQ(R("(I3)", {"  -"}, i).message, "EXPECTED AN INTEGER");
  EXPECT_EQ(R("('A',I3)", {"A  1"}, i).message, "TEXT IN AN INPUT FORMAT");
  EXPECT_EQ(R("(F5.0)", {"1"}, i).message, "F FIELD FOR AN INTEGER");
  EXPECT_EQ(R("(I5)", {"1"}, x).message, "I FIELD FOR A REAL NUMBER");
  std::string s(2, ' ');
  EXPECT_EQ(R("(L2)", {"T"}, s).message, "L FIELD FOR CHARACTERS");
  EXPECT_EQ(R("(1X)", {"1"}, i).message, "FORMAT HAS NO FIELD FOR THE REMAINING ITEMS");
  EXPECT_EQ(R("(L2)", {" x"}, i).message, "EXPECTED T OR F");
}

TEST(FormatParse, FaultsGiveTheColumn) {
  EXPECT_EQ(parseFault("(I5)"), 0);
  EXPECT_EQ(parseFault(" ( I 5 , F 8 . 3 ) trailing text"), 0);
  EXPECT_EQ(parseFault("(1PE12.4,1P3E12.4,2P,F5.1)"), 0);
  EXPECT_EQ(parseFault("(I5/I5:I5//,I5)"), 0);
  EXPECT_EQ(parseFault("()"), 0);
  EXPECT_EQ(parseFault("I5)"), 1);
  EXPECT_EQ(parseFault(""), 1);
  // When the text ends too early, the fault is the column just past its last nonblank character.
  EXPECT_EQ(parseFault("(I5"), 4);
  EXPECT_EQ(parseFault("(10F5.2      "), 8);
  EXPECT_EQ(parseFault("   "), 1);
  EXPECT_EQ(parseFault("(I5,,I3)"), 5);
  EXPECT_EQ(parseFault("(I5,)"), 5);
  EXPECT_EQ(parseFault("(,I5)"), 2);
  EXPECT_EQ(parseFault("(I5 F3.1)"), 5);
  EXPECT_EQ(parseFault("(1PI5)"), 4);
  EXPECT_EQ(parseFault("(F5)"), 4);
  EXPECT_EQ(parseFault("(I0)"), 3);
  EXPECT_EQ(parseFault("(0I5)"), 2);
  EXPECT_EQ(parseFault("(Q5)"), 2);
  EXPECT_EQ(parseFault("(X)"), 2);
  EXPECT_EQ(parseFault("(2'AB')"), 2);
  // A text that never closes, or an H count longer than what is left, is reported where it starts
  // and not where the format ends.
  EXPECT_EQ(parseFault("('AB)"), 2);
  EXPECT_EQ(parseFault("(5HAB)"), 2);
  EXPECT_EQ(parseFault("(T0)"), 3);
  EXPECT_EQ(parseFault("(I99999)"), 3);
  EXPECT_EQ(parseFault("(-2X)"), 4);
  EXPECT_EQ(parseFault("((I5)"), 6);
  EXPECT_EQ(parseFault("(BX)"), 2);
  EXPECT_EQ(parseFault("(E10.3E0)"), 8);
}

// Nested repeat counts without a data descriptor end format control after a
// bounded number of steps instead of hanging; records stay bounded.
TEST(FormatControl, RunawayRepeatsEndWithoutHanging) {
  int i = 0;
  const ReadResult r = R("(32767(32767(32767X)))", {"1"}, i);
  EXPECT_EQ(r.status, ReadResult::Bad);
  EXPECT_EQ(r.message, "FORMAT REPEATS TOO OFTEN WITHOUT A FIELD");
  // The I1 field is not reached, although it could take the item, because the step limit ends the
  // format first.
  EXPECT_EQ(R("(32767(32767(32767X)),I1)", {"7"}, i).status, ReadResult::Bad);
  const Recs w = W("(32767(32767(32767X,'AB')))");
  ASSERT_EQ(w.size(), 1u);
  // A record stops growing at 2^20 characters; at 32769 characters a pass, that comes within the
  // 32nd pass.
  EXPECT_EQ(w[0].size(), std::size_t{1} << 20);
  EXPECT_LE(W("(32767(32767(32767(/))))").size(), 1000001u);
  EXPECT_EQ(W("(T32767,32767(32767X),A)", std::string("Z"))[0].size(), std::size_t{1} << 20);
}

// Reading and writing walk a format through the same control loop: what a
// format writes, the same format reads back, whatever the positioning,
// slashes and reversion do to the records.
TEST(FormatControl, WhatAFormatWritesItReadsBack) {
  const char* formats[] = {
      "(I4,2X,I3,T20,I3,TL8,I3)", "(T12,I3,T1,I3,TR4,I3)",  "(I3/2X,I4//I3)", "(I3,(I4,1X,I3))",
      "(1X,2(I3,:,1X),I4)",       "(I3,3X,(T8,I3,TR1,I3))", "(2I5/(I3))",     "(I3,5X,:/I4)",
  };
  // Eleven values are more than any of these formats has fields, so each case goes through
  // reversion.
  const std::vector<int> values{5, -17, 42, 3, 99, -8, 7, 12, 0, 61, 4};
  for (const char* text : formats) {
    const Format f = Format::parse(text);
    const Item out = item(values);
    const Recs recs = write(f, std::span<const Item>(&out, 1));
    // The filler is not among the values, so an element that was not read shows up in the
    // comparison.
    std::vector<int> back(values.size(), -9999);
    const Item in = item(back);
    VectorSource src(recs);
    const ReadResult r = read(f, src, std::span<const Item>(&in, 1));
    EXPECT_EQ(r.status, ReadResult::Ok) << text;
    EXPECT_EQ(back, values) << text;
    EXPECT_EQ(r.records, static_cast<int>(recs.size())) << text;
  }
}

// Arbitrary texts never crash the parser; whatever parses can be used.
TEST(FormatParse, ArbitraryTextsFailCleanly) {
  const std::string alphabet = "()IFEDGLAXTHPSBNZ:/,.'+-0123456789 ilrp";
  std::uint32_t seed = 12345;
  const auto next = [&]() {
    // The fixed seed makes each run try the same texts. The low bits of such a generator repeat
    // quickly, so the shift drops them.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  int parsed = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string t = "(";
    const int len = static_cast<int>(next() % 14);
    for (int j = 0; j < len; ++j) t += alphabet[next() % alphabet.size()];
    // About a quarter of the texts get no added closing parenthesis, to exercise the end-of-text
    // faults too.
    if (next() % 4 != 0) t += ')';
    try {
      const Format f = Format::parse(t);
      ++parsed;
      int k = 3;
      float x = 2.5f;
      std::string a = "abc";
      const Item items[] = {item(k), item(x), item(a)};
      write(f, items);
      const Recs recs{"12 3.5 abc", "4"};
      VectorSource src(recs);
      read(f, src, items);
    } catch (const FormatError& e) {
      // The position may be one past the text's end, for a format that stops too early. Only
      // FormatError is caught, so any other exception fails the test.
      EXPECT_GE(e.position, 1) << t;
      EXPECT_LE(e.position, static_cast<int>(t.size()) + 1) << t;
    }
  }
  // Guards the test itself: if nearly all texts were refused, write and read would hardly run.
  EXPECT_GT(parsed, 100);
}

// Equal addresses show that the second call returned the stored format, and a separate cache has
// its own. A text that does not parse throws out of get.
TEST(FormatCache, ParsesEachTextOnceAndKeepsItsOwn) {
  FormatCache cache, other;
  const Format& a = cache.get("(I5,F8.3)");
  const Format& b = cache.get("(I5,F8.3)");
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.text(), "(I5,F8.3)");
  EXPECT_NE(&other.get("(I5,F8.3)"), &a);
  EXPECT_THROW(cache.get("(I5"), FormatError);
}

}  // namespace
}  // namespace korvex::fmt
