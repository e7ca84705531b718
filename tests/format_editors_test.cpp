// The fast editors against the editors they replace (format_slow_editors.h),
// on a large table of values, widths, decimals, exponent digits and scale
// factors: every field character for character, every value read bit for
// bit. The values include exact decimal ties, their neighbours, powers of
// ten, subnormals and the extremes, so that every path of the fast editors
// (exact integer rounding, to_chars, the exact slow path for a scale
// factor left of the point, the heap for long precisions) meets the
// reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "format/input_editors.h"
#include "format/output_editors.h"
#include "tests/support/format_slow_editors.h"

namespace korvex::fmt {
namespace {

// The constant seed repeats the same draws from run to run. One engine serves both tables and the
// tests themselves, so the cases a test meets depend on the draws made before it: running a test
// alone, or adding a draw, changes the random cases that follow.
std::mt19937_64 gen(20261224u);

// Both ends are included; lo must not exceed hi.
int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }

// Any pattern is accepted, infinities and NaNs among them; the caller drops those with isfinite.
double fromBits64(std::uint64_t b) {
  double x = 0;
  std::memcpy(&x, &b, 8);
  return x;
}
float fromBits32(std::uint32_t b) {
  float x = 0;
  std::memcpy(&x, &b, 4);
  return x;
}

// Values of every kind the editors meet, finite and not.
std::vector<double> tableOfValues() {
  // Infinities and the NaN enter the table only here, since the random patterns further down must
  // pass isfinite first.
  std::vector<double> v{0.0,
                        -0.0,
                        1.0,
                        0.1,
                        0.5,
                        9.5,
                        0.05,
                        0.125,
                        0.375,
                        2.5,
                        0.0625,
                        99999.5,
                        std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::min(),
                        std::numeric_limits<double>::denorm_min(),
                        static_cast<double>(std::numeric_limits<float>::max()),
                        static_cast<double>(std::numeric_limits<float>::denorm_min()),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  // Just below a power of ten, rounding to a few digits carries into a new leading digit and
  // changes the decimal exponent; the power itself and the value just above it do not need that
  // carry.
  for (int n = -30; n <= 30; ++n) {
    const double p = std::pow(10.0, n);
    v.insert(v.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)});
    // The step to a neighbour is taken in single precision and widened afterwards, because a step
    // of one double would vanish in a float. At n = 30 the upper target is pf itself, so nextafter
    // gives pf back.
    const float pf = static_cast<float>(p);
    v.insert(v.end(), {static_cast<double>(pf), static_cast<double>(std::nextafter(pf, 0.0f)),
                       static_cast<double>(std::nextafter(pf, 1e30f))});
  }
  // Exact decimal ties: (2n+1)/2**j has j decimals, the last a 5; and
  // their neighbours in single and double precision.
  for (int t = 0; t < 3000; ++t) {
    const int j = uniform(0, 24);
    // The odd numerator has at most 22 bits, so the tie is exact in double and also in the float
    // below. For example 3 / 2**3 = 0.375, which lies exactly halfway between 0.37 and 0.38 when
    // two decimals are asked for. With j = 0 the value is an odd whole number.
    const double tie = std::ldexp(static_cast<double>(2 * uniform(0, 1 << 20) + 1), -j);
    const float tf = static_cast<float>(tie);
    v.insert(v.end(), {tie, -tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300),
                       static_cast<double>(std::nextafter(tf, 0.0f)), static_cast<double>(std::nextafter(tf, 1e30f))});
  }
  // Single-precision values as the program holds them, and doubles, from
  // random bits over every binary exponent and from the decades of reports.
  for (int t = 0; t < 6000; ++t) {
    const float f = fromBits32(static_cast<std::uint32_t>(gen()));
    // Patterns with all exponent bits set are infinities or NaNs and are skipped, so the size of
    // the table varies a little with the draws.
    if (std::isfinite(f)) v.push_back(static_cast<double>(f));
    const double d = fromBits64(gen());
    if (std::isfinite(d)) v.push_back(d);
    // The magnitude runs from 1e-8 up to about 1e9. It is stored twice, rounded to single
    // precision and as the full double.
    const double r = (gen() & 1 ? -1.0 : 1.0) * std::uniform_real_distribution<double>(1.0, 10.0)(gen) *
                     std::pow(10.0, uniform(-8, 8));
    v.insert(v.end(), {static_cast<double>(static_cast<float>(r)), r});
  }
  return v;
}

// The editor writes into a buffer of exactly w characters. The '?' filling makes a column it
// leaves unwritten show up as a difference from the reference.
std::string fastFixed(double x, int w, int d, int k, bool plus) {
  std::string f(static_cast<std::size_t>(w), '?');
  outFixed(f.data(), w, x, d, k, plus);
  return f;
}
std::string fastExp(double x, int w, int d, int e, int k, bool plus, char letter) {
  std::string f(static_cast<std::size_t>(w), '?');
  outExp(f.data(), w, x, d, e, k, plus, letter);
  return f;
}
std::string fastGeneral(double x, int w, int d, int e, int k, bool plus) {
  std::string f(static_cast<std::size_t>(w), '?');
  outGeneral(f.data(), w, x, d, e, k, plus);
  return f;
}

// Reports the first few disagreements and counts them all.
struct Disagreements {
  int count = 0;
  void add(const std::string& what, const std::string& fast, const std::string& slow) {
    // The count goes on after the tenth message, so a broad failure stays readable while the final
    // check still sees its full size.
    if (++count <= 10) ADD_FAILURE() << what << ": fast '" << fast << "', reference '" << slow << "'";
  }
};

// Seventeen significant digits identify a double uniquely, so a reported x can be typed back in to
// repeat the case.
std::string describe(const char* op, double x, int w, int d, int e, int k, bool plus) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s w=%d d=%d e=%d k=%d plus=%d x=%.17g", op, w, d, e, k, plus ? 1 : 0, x);
  return buf;
}

TEST(FastEditors, FixedFieldsEqualTheReference) {
  Disagreements bad;
  long compared = 0;
  // Each call builds a new table: the fixed values recur in the other tests, the random ones
  // differ.
  for (const double x : tableOfValues()) {
    for (int t = 0; t < 24; ++t) {
      const int w = t < 20 ? uniform(1, 16) : uniform(17, 60);
      // Turns 5, 11, 17 and 23 ask for 15 to 40 decimals, often more than the width can hold; turn
      // 23 alone pairs them with a wide field.
      const int d = t % 6 == 5 ? uniform(15, 40) : uniform(0, std::min(w, 12));
      // The lower end moves the digits beyond the last decimal: with d = 2 and k = -5, 1.0 becomes
      // 0.00001 and no nonzero digit is left to print.
      const int k = t % 4 == 3 ? uniform(-d - 3, 4) : 0;
      const bool plus = t % 7 == 6;
      const std::string slow = slow::outFixed(x, w, d, k, plus);
      const std::string fast = fastFixed(x, w, d, k, plus);
      if (fast != slow) bad.add(describe("F", x, w, d, 0, k, plus), fast, slow);
      ++compared;
    }
  }
  EXPECT_EQ(bad.count, 0);
  // Guards against a table that has shrunk unnoticed. The values that are always present number
  // 30386, which at 24 turns gives 729264 comparisons, so the bound does not depend on the random
  // patterns.
  EXPECT_GT(compared, 500000);
}

TEST(FastEditors, ExponentFieldsEqualTheReference) {
  Disagreements bad;
  for (const double x : tableOfValues()) {
    for (int t = 0; t < 10; ++t) {
      const int w = uniform(1, 30);
      // Turn 9 goes past the 17 digits that identify a double, so the remaining ones must come
      // from its exact decimal expansion. The same turn also has e above 0, a drawn k and plus
      // set.
      const int d = t == 9 ? uniform(17, 40) : uniform(0, 12);
      const int e = t % 3 == 0 ? uniform(1, 4) : 0;
      // Reaches past both ends of the range Fortran allows, -d < k < d + 2, so the handling of a
      // bad scale factor is compared too. For d = 3 the draw runs from -4 to 5.
      const int k = t % 2 == 1 ? uniform(-d - 1, d + 2) : 0;
      const bool plus = t % 5 == 4;
      // Turns 2 and 6 are even, so the letter D is met only with k = 0.
      const char letter = t % 4 == 2 ? 'D' : 'E';
      const std::string slow = slow::outExp(x, w, d, e, k, plus, letter);
      const std::string fast = fastExp(x, w, d, e, k, plus, letter);
      if (fast != slow) bad.add(describe("E", x, w, d, e, k, plus), fast, slow);
    }
  }
  EXPECT_EQ(bad.count, 0);
}

TEST(FastEditors, GeneralFieldsEqualTheReference) {
  Disagreements bad;
  for (const double x : tableOfValues()) {
    for (int t = 0; t < 10; ++t) {
      const int w = uniform(1, 40);
      // G editing picks a fixed or an exponent form by the size of the value relative to d, so
      // varying d moves the same x from one form to the other.
      const int d = t == 9 ? uniform(20, 30) : uniform(1, 12);
      const int e = t % 3 == 0 ? uniform(1, 3) : 0;
      const int k = t % 4 == 1 ? uniform(-1, 2) : 0;
      const bool plus = t % 5 == 4;
      const std::string slow = slow::outGeneral(x, w, d, e, k, plus);
      const std::string fast = fastGeneral(x, w, d, e, k, plus);
      if (fast != slow) bad.add(describe("G", x, w, d, e, k, plus), fast, slow);
    }
  }
  EXPECT_EQ(bad.count, 0);
}

TEST(FastEditors, IntegerCharacterAndLogicalFieldsEqualTheReference) {
  Disagreements bad;
  // The smallest int is here because its magnitude does not fit in an int; an editor that simply
  // negated it would overflow.
  const int extremes[] = {
      0, 1, -1, 9, 10, -10, 99999, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  for (int t = 0; t < 40000; ++t) {
    // The first 360 turns give each extreme 40 draws of width and digits. After that the shift
    // spreads the sizes: up to 32 leaves a full 32-bit pattern of either sign, while 63 leaves
    // only 0 or 1.
    const int v = t < 9 * 40 ? extremes[t % 9] : static_cast<int>(gen() >> uniform(1, 63));
    const int w = uniform(1, 14);
    // Drawn independently of w, so a minimum digit count wider than the field occurs, as does m =
    // 0, where Fortran prints a zero value as blanks.
    const int m = uniform(-1, 14);
    const bool plus = t % 3 == 0;
    std::string fast(static_cast<std::size_t>(w), '?');
    outInt(fast.data(), w, v, m, plus);
    const std::string slow = slow::outInt(v, w, m, plus);
    if (fast != slow)
      bad.add("I w=" + std::to_string(w) + " m=" + std::to_string(m) + " v=" + std::to_string(v), fast, slow);
  }
  for (int t = 0; t < 2000; ++t) {
    // Lengths 0 to 9 against widths 1 to 12 give texts that are shorter than, equal to and longer
    // than their field.
    const std::string s(static_cast<std::size_t>(uniform(0, 9)), static_cast<char>('a' + t % 26));
    const int w = uniform(1, 12);
    std::string fast(static_cast<std::size_t>(w), '?');
    outChar(fast.data(), w, s);
    const std::string slow = slow::outChar(s, w, true);
    if (fast != slow) bad.add("A w=" + std::to_string(w) + " s=" + s, fast, slow);
    std::string whole(s.size(), '?');
    // An A descriptor without a width takes the length of the text, which the fast editor is
    // simply given as its width.
    outChar(whole.data(), static_cast<int>(s.size()), s);
    if (whole != slow::outChar(s, 0, false)) bad.add("A s=" + s, whole, s);
    std::string l(static_cast<std::size_t>(w), '?');
    outLogical(l.data(), w, t % 2 == 0);
    if (l != slow::outLogical(t % 2 == 0, w)) bad.add("L w=" + std::to_string(w), l, slow::outLogical(t % 2 == 0, w));
  }
  EXPECT_EQ(bad.count, 0);
}

// Field texts of every shape: numbers with and without a point, exponent
// letters or a sign alone, embedded and trailing blanks, long mantissas,
// values far out of range or below the smallest subnormal, and garbage.
std::vector<std::string> tableOfFields() {
  // Several entries sit on rounding limits of single precision. 7e-46 is just under half the
  // smallest subnormal and rounds to zero, 7.1e-46 is just over it; 3.4028235e38 rounds to the
  // largest float, 3.40282357e38 overflows. 16777217 and 16777219 are ties that go to the even
  // neighbour, down to 16777216 and up to 16777220.
  std::vector<std::string> f{"",
                             " ",
                             "+",
                             "-",
                             ".",
                             "E5",
                             "1E",
                             "1.5E",
                             "1e40",
                             "-1e40",
                             "1e39",
                             "3.4028235e38",
                             "3.40282357e38",
                             "1e-46",
                             "-1e-46",
                             "7e-46",
                             "7.1e-46",
                             "1e-45",
                             "1e-320",
                             "1e-330",
                             "-1e-400",
                             "1d308",
                             "1.8e308",
                             "2e308",
                             "0e99999",
                             "1e99999",
                             "1e-99999",
                             "  1 2 ",
                             " - 3 ",
                             "1.5+3",
                             "1.5-3",
                             "15 E 2",
                             "123456789012345678901234567890",
                             "0.000000000000000000000000000000000001",
                             "16777217",
                             "16777219",
                             "1x",
                             "1.0.0",
                             "--1",
                             "1e+",
                             "2147483647",
                             "2147483648",
                             "-2147483648",
                             "-2147483649"};
  // Repeated characters weight the draw: a blank comes up 5 times in 25, a point twice.
  const std::string alphabet = "0123456789     ..+-eEdDqx";
  for (int t = 0; t < 20000; ++t) {
    std::string s;
    if (t % 2 == 0) {
      const int n = uniform(1, 14);
      for (int j = 0; j < n; ++j)
        s += alphabet[static_cast<std::size_t>(uniform(0, static_cast<int>(alphabet.size()) - 1))];
    } else {
      if (gen() & 1) s += gen() & 1 ? "-" : "+";
      const int n = t % 10 == 1 ? uniform(20, 60) : uniform(1, 9);
      for (int j = 0; j < n; ++j) s += static_cast<char>('0' + uniform(0, 9));
      // The point may land anywhere, even before the sign as in ".-12"; such texts must get the
      // same answer from both readers.
      if (gen() & 1) s.insert(static_cast<std::size_t>(uniform(0, static_cast<int>(s.size()))), ".");
      if (gen() & 1) s += (gen() & 1 ? "E" : "D") + std::to_string(uniform(-60, 60));
      // A blank among the digits makes bz matter: "1 2" is 102 when blanks count as zeros and 12
      // when they are skipped.
      if (t % 7 == 0) s.insert(static_cast<std::size_t>(uniform(0, static_cast<int>(s.size()))), " ");
      if (t % 5 == 0) s = std::string(static_cast<std::size_t>(uniform(1, 4)), ' ') + s;
      // With blanks as zeros, trailing ones multiply the number, or its exponent if it has one:
      // "1E5  " then means 1E500.
      if (t % 9 == 0) s += "  ";
    }
    f.push_back(s);
  }
  return f;
}

template <class T>
std::string bitsOf(T x) {
  // T may have at most 8 bytes; starting from zero keeps the bytes a float does not fill from
  // differing. Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, which == does not.
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof x);
  return std::to_string(b);
}

TEST(FastEditors, ReadingEqualsTheReferenceBitForBit) {
  Disagreements bad;
  for (const std::string& s : tableOfFields()) {
    for (int t = 0; t < 4; ++t) {
      const bool bz = t % 2 == 1;
      // Turns 0 and 1 read without implied decimals. Later, with d = 2, "15" means 0.15, while a
      // written point overrides d. A nonzero k comes only in turn 3, so only together with bz.
      const int d = t < 2 ? 0 : uniform(1, 6);
      const int k = t == 3 ? uniform(-3, 3) : 0;
      const std::string what =
          "'" + s + "' bz=" + std::to_string(bz) + " d=" + std::to_string(d) + " k=" + std::to_string(k);
      // Both results start at the same 7, so a reader that changes its result on an error while
      // the other leaves it alone is noticed.
      float ff = 7.0f, fs = 7.0f;
      const char* mf = inFloat(s, d, k, bz, ff);
      const char* ms = slow::inFloat(s, d, k, bz, fs);
      // A null pointer means no message. The first test settles that both are null or neither is,
      // so ms can be compared once mf is known to be set; the std::string compares the text, not
      // the addresses.
      if ((mf == nullptr) != (ms == nullptr) || (mf && std::string(mf) != ms) || bitsOf(ff) != bitsOf(fs))
        bad.add("real " + what, (mf ? mf : "") + std::string(" ") + bitsOf(ff),
                (ms ? ms : "") + std::string(" ") + bitsOf(fs));
      double df = 7.0, ds = 7.0;
      const char* nf = inDouble(s, d, k, bz, df);
      const char* ns = slow::inDouble(s, d, k, bz, ds);
      if ((nf == nullptr) != (ns == nullptr) || (nf && std::string(nf) != ns) || bitsOf(df) != bitsOf(ds))
        bad.add("double " + what, (nf ? nf : "") + std::string(" ") + bitsOf(df),
                (ns ? ns : "") + std::string(" ") + bitsOf(ds));
      int i = 7, j = 7;
      // The integer reader takes neither d nor k, so turns 2 and 3 repeat turns 0 and 1 here.
      const char* pf = inInt(s, bz, i);
      const char* ps = slow::inInt(s, bz, j);
      if ((pf == nullptr) != (ps == nullptr) || (pf && std::string(pf) != ps) || i != j)
        bad.add("integer " + what, (pf ? pf : "") + std::string(" ") + std::to_string(i),
                (ps ? ps : "") + std::string(" ") + std::to_string(j));
    }
  }
  EXPECT_EQ(bad.count, 0);
}

}  // namespace
}  // namespace korvex::fmt
