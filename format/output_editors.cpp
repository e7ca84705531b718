// Output editors of the formatted-record layer (contract in output_editors.h).
//
// Every editor first works out the length of its text, then writes it
// right-justified into the field; the digits come from one std::to_chars
// with a precision, which rounds the exact binary value, ties to even.
#include "format/output_editors.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "format/scratch_buffer.h"

namespace korvex::fmt {

namespace {

// Significant digits that always hold the exact decimal expansion of a double.
constexpr int EXACTDIGITS = 770;

// The powers of ten that a double holds exactly.
constexpr double EXACTPOWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

__extension__ typedef unsigned __int128 Wide;

// 10**p for the exact integer path, p = 0 ... 19.
constexpr std::uint64_t POWERS10[] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// The most characters a fixed-form double takes before its decimals.
constexpr std::size_t FIXEDINTEGER = 320;

// One conversion; only a precision of hundreds of digits needs the heap.
using Buffer = ScratchBuffer<400>;

// |x| = 0.digits x 10**exp, rounded to sig >= 1 significant digits.
struct Significand {
  std::string_view digits;
  int exp = 0;
};

Significand roundSig(double ax, int sig, Buffer& buf) {
  const auto r = std::to_chars(buf.begin(), buf.end(), ax, std::chars_format::scientific, sig - 1);
  char* e = static_cast<char*>(std::memchr(buf.begin(), 'e', static_cast<std::size_t>(r.ptr - buf.begin())));
  int x = 0;
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, x);
  // "d.ddd": the leading digit moves onto the point, so the digits run on.
  char* first = buf.begin();
  if (sig > 1) {
    first[1] = first[0];
    ++first;
  }
  return {std::string_view(first, static_cast<std::size_t>(e - first)), x + 1};
}

bool allZeros(std::string_view s) { return s.find_first_not_of('0') == std::string_view::npos; }

// The exponent e10 with 10**e10 <= |x| < 10**(e10+1), exactly.
int decimalExponent(double ax) {
  Buffer buf(32);
  const Significand d = roundSig(ax, 17, buf);
  // Rounding to 17 digits can carry into the next power of ten only when the
  // result reads 1000...; then the exact expansion decides.
  if (!allZeros(d.digits.substr(1))) return d.exp - 1;
  const int n = d.exp - 1;                                         // ax rounds to 10**n
  if (n >= 0 && n <= 22) return ax >= EXACTPOWERS[n] ? n : n - 1;  // powers held exactly
  Buffer exact(EXACTDIGITS + 16);
  return roundSig(ax, EXACTDIGITS, exact).exp - 1;
}

// The exponent e10 of |x| > 0 as far as G editing with d decimals needs it:
// exact within -1 ... d-1, and some value outside that range otherwise.
// Compares with the powers of ten a double holds exactly; the double
// nearest 0.1 lies above one tenth, so |x| >= 0.1 tells exactly whether
// |x| reaches one tenth.
int generalDecade(double ax, int d) {
  if (d > 22) return decimalExponent(ax);
  if (ax < 0.1) return -2;
  if (ax < 1) return -1;
  if (ax >= EXACTPOWERS[d]) return d;
  int e10 = 0;
  while (ax >= EXACTPOWERS[e10 + 1]) ++e10;
  return e10;
}

// |x| x 10**p rounded to an integer, as its digits without leading zeros
// (empty for zero), for p < 0: the rounding place lies left of the units,
// so the digits come from the exact exponent and significant digits.
std::string_view scaledDigitsLeft(double ax, int p, Buffer& buf) {
  const int pos = -p;  // round to a multiple of 10**pos
  const long sig = static_cast<long>(decimalExponent(ax)) - pos + 1;
  if (sig < 0) return {};
  if (sig == 0) {
    // The unit lies just above the leading digit: the result is that unit or
    // zero, by the exact leading digits (a tie goes to zero).
    Buffer exact(EXACTDIGITS + 16);
    const Significand ex = roundSig(ax, EXACTDIGITS, exact);
    const bool up = ex.digits[0] > '5' || (ex.digits[0] == '5' && !allZeros(ex.digits.substr(1)));
    if (!up) return {};
    buf.begin()[0] = '1';
    return {buf.begin(), 1};
  }
  const Significand r = roundSig(ax, static_cast<int>(sig), buf);
  // A carry into a new leading digit leaves one zero more to the units.
  const long zeros = static_cast<long>(r.exp) - static_cast<long>(r.digits.size()) + p;
  char* end = const_cast<char*>(r.digits.data()) + r.digits.size();
  for (long j = 0; j < zeros; ++j) *end++ = '0';
  return {r.digits.data(), r.digits.size() + static_cast<std::size_t>(zeros)};
}

// |x| x 10**p rounded to an integer, exact ties to even, in integer
// arithmetic: |x| = m x 2**e exactly, so the result is m x 10**p shifted by
// e with the bits shifted out deciding the rounding. False when p is
// outside 0 ... 19 or the result does not fit in 64 bits.
bool scaledInteger(double ax, int p, std::uint64_t& n) {
  if (p < 0 || p > 19) return false;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &ax, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);  // the sign bit is clear
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) m |= std::uint64_t{1} << 52;
  const int e = (biased != 0 ? biased : 1) - 1075;
  const Wide num = static_cast<Wide>(m) * POWERS10[p];  // below 2**117
  if (e >= 0) {
    if (e >= 64 || (num >> (64 - e)) != 0) return false;
    n = static_cast<std::uint64_t>(num << e);
    return true;
  }
  const int s = -e;
  if (s >= 118) {  // num < 2**117 <= half a unit of 2**s
    n = 0;
    return true;
  }
  Wide q = num >> s;
  const Wide rest = num - (q << s);
  const Wide half = static_cast<Wide>(1) << (s - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  if ((q >> 64) != 0) return false;
  n = static_cast<std::uint64_t>(q);
  return true;
}

// |x| x 10**p rounded to an integer, as its digits without leading zeros
// (empty for zero).
std::string_view scaledDigits(double ax, int p, Buffer& buf) {
  if (ax == 0) return {};
  std::uint64_t n = 0;
  if (scaledInteger(ax, p, n)) {
    if (n == 0) return {};
    const auto r = std::to_chars(buf.begin(), buf.end(), n);
    return {buf.begin(), static_cast<std::size_t>(r.ptr - buf.begin())};
  }
  if (p < 0) return scaledDigitsLeft(ax, p, buf);
  const auto r = std::to_chars(buf.begin(), buf.end(), ax, std::chars_format::fixed, p);
  char* end = r.ptr;
  if (p > 0) {  // close up the decimal point
    char* point = end - p - 1;
    std::memmove(point, point + 1, static_cast<std::size_t>(p));
    --end;
  }
  const char* first = buf.begin();
  while (first < end && *first == '0') ++first;
  return {first, static_cast<std::size_t>(end - first)};
}

char signOf(bool negative, bool plus) { return negative ? '-' : plus ? '+' : '\0'; }

// Right-justifies s in the field, or fills it with asterisks when s is longer.
void fit(char* field, int w, std::string_view s) {
  const auto uw = static_cast<std::size_t>(w);
  if (s.size() > uw) return stars(field, w);
  std::memset(field, ' ', uw - s.size());
  std::memcpy(field + (uw - s.size()), s.data(), s.size());
}

// Infinity and NaN as gfortran writes them.
void outSpecial(char* field, int w, double x, bool plus) {
  if (w < 3) return stars(field, w);
  if (std::isnan(x)) return fit(field, w, "NaN");
  const bool neg = std::signbit(x);
  const bool signed_ = neg || plus;
  if (signed_ && w == 3) return stars(field, w);
  const bool longForm = w > 8 || (w == 8 && !signed_);
  if (!signed_) return fit(field, w, longForm ? "Infinity" : "Inf");
  if (neg) return fit(field, w, longForm ? "-Infinity" : "-Inf");
  return fit(field, w, longForm ? "+Infinity" : "+Inf");
}

// Writes the text laid out by the caller from left to right at the end of
// the field, after the blanks that justify it.
class Justified {
 public:
  Justified(char* field, int w, std::size_t len) : p_(field) {
    const std::size_t blanks = static_cast<std::size_t>(w) - len;
    std::memset(p_, ' ', blanks);
    p_ += blanks;
  }
  void put(char c) { *p_++ = c; }
  void put(std::string_view s) {
    if (s.empty()) return;  // an empty view may hold no pointer at all
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void zeros(std::size_t n) {
    std::memset(p_, '0', n);
    p_ += n;
  }

 private:
  char* p_;
};

}  // namespace

void stars(char* field, int w) {
  if (w > 0) std::memset(field, '*', static_cast<std::size_t>(w));
}

void outInt(char* field, int w, long long v, int m, bool plus) {
  const bool neg = v < 0;
  const unsigned long long a = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char buf[24];
  const std::size_t nd = m == 0 && a == 0 ? 0 : static_cast<std::size_t>(std::to_chars(buf, buf + 24, a).ptr - buf);
  const std::size_t digits = m > 0 && static_cast<std::size_t>(m) > nd ? static_cast<std::size_t>(m) : nd;
  if (digits == 0) {
    std::memset(field, ' ', static_cast<std::size_t>(w));
    return;
  }
  const char sign = signOf(neg, plus);
  const std::size_t len = (sign ? 1 : 0) + digits;
  if (len > static_cast<std::size_t>(w)) return stars(field, w);
  Justified out(field, w, len);
  if (sign) out.put(sign);
  out.zeros(digits - nd);
  out.put(std::string_view(buf, nd));
}

void outFixed(char* field, int w, double x, int d, int k, bool plus) {
  if (!std::isfinite(x)) return outSpecial(field, w, x, plus);
  if (w <= 0) return;
  // The field shows N x 10**-d, N = |x| x 10**(d+k) rounded to an integer.
  const double ax = std::fabs(x);
  const long p = static_cast<long>(d) + k;
  Buffer buf(FIXEDINTEGER + static_cast<std::size_t>(p > 0 ? p : 0));
  const std::string_view n = scaledDigits(ax, static_cast<int>(p), buf);
  const auto ud = static_cast<std::size_t>(d);
  const std::size_t intLen = n.size() > ud ? n.size() - ud : 0;
  const char sign = signOf(std::signbit(x), plus);
  std::size_t len = (sign ? 1 : 0) + intLen + 1 + ud;
  bool zero = intLen == 0;  // the optional zero before the point
  if (zero) ++len;
  if (zero && len > static_cast<std::size_t>(w) && d != 0) {
    zero = false;
    --len;
  }
  if (len > static_cast<std::size_t>(w)) return stars(field, w);
  Justified out(field, w, len);
  if (sign) out.put(sign);
  if (zero) out.put('0');
  out.put(n.substr(0, intLen));
  out.put('.');
  out.zeros(ud - (n.size() - intLen));
  out.put(n.substr(intLen));
}

void outExp(char* field, int w, double x, int d, int e, int k, bool plus, char letter) {
  if (!std::isfinite(x)) return outSpecial(field, w, x, plus);
  if (k <= -d || k > d + 1) return stars(field, w);
  const double ax = std::fabs(x);
  const int sig = k > 0 ? d + 1 : d + k;
  Buffer buf(static_cast<std::size_t>(sig) + 16);
  Significand r;
  int expo = 0;
  if (ax == 0) {
    std::memset(buf.begin(), '0', static_cast<std::size_t>(sig));
    r.digits = std::string_view(buf.begin(), static_cast<std::size_t>(sig));
  } else {
    r = roundSig(ax, sig, buf);
    expo = r.exp - k;
  }
  // The exponent: Ee digits, or without Ee two digits after the letter and
  // three in place of it.
  const int aexp = std::abs(expo);
  char ed[8];
  const auto edn = static_cast<std::size_t>(std::to_chars(ed, ed + 8, aexp).ptr - ed);
  std::size_t exLen = 0, exZeros = 0;
  bool withLetter = true;
  if (e == 0) {
    if (aexp > 999) return stars(field, w);
    withLetter = aexp <= 99;
    exLen = 4;
    exZeros = (withLetter ? 2 : 3) - edn;
  } else {
    if (edn > static_cast<std::size_t>(e)) return stars(field, w);
    exLen = 2 + static_cast<std::size_t>(e);
    exZeros = static_cast<std::size_t>(e) - edn;
  }
  const std::size_t ipLen = k > 0 ? static_cast<std::size_t>(k) : 0;
  const std::size_t leadZeros = k > 0 ? 0 : static_cast<std::size_t>(-k);
  const char sign = signOf(std::signbit(x), plus);
  std::size_t len = (sign ? 1 : 0) + ipLen + 1 + leadZeros + r.digits.size() - ipLen + exLen;
  const bool zero = ipLen == 0 && len + 1 <= static_cast<std::size_t>(w);
  if (zero) ++len;
  if (len > static_cast<std::size_t>(w)) return stars(field, w);
  Justified out(field, w, len);
  if (sign) out.put(sign);
  if (zero) out.put('0');
  out.put(r.digits.substr(0, ipLen));
  out.put('.');
  out.zeros(leadZeros);
  out.put(r.digits.substr(ipLen));
  if (withLetter) out.put(letter);
  out.put(expo < 0 ? '-' : '+');
  out.zeros(exZeros);
  out.put(std::string_view(ed, edn));
}

void outGeneral(char* field, int w, double x, int d, int e, int k, bool plus) {
  if (!std::isfinite(x)) return outSpecial(field, w, x, plus);
  const double ax = std::fabs(x);
  if (ax == 0) return outExp(field, w, x, d, e, k, plus, 'E');
  const int e10 = generalDecade(ax, d);
  if (e10 < -1 || e10 >= d) return outExp(field, w, x, d, e, k, plus, 'E');
  const int n = e > 0 ? e + 2 : 4;
  const int i = e10 + 1;
  if (w - n <= 0) return stars(field, w);
  outFixed(field, w - n, x, d - i, 0, plus);
  if (field[0] == '*') return stars(field, w);  // the F part overflowed
  std::memset(field + (w - n), ' ', static_cast<std::size_t>(n));
}

void outLogical(char* field, int w, bool v) {
  std::memset(field, ' ', static_cast<std::size_t>(w) - 1);
  field[w - 1] = v ? 'T' : 'F';
}

void outChar(char* field, int w, std::string_view s) {
  const auto uw = static_cast<std::size_t>(w);
  if (uw <= s.size()) {
    std::memcpy(field, s.data(), uw);
    return;
  }
  std::memset(field, ' ', uw - s.size());
  std::memcpy(field + (uw - s.size()), s.data(), s.size());
}

}  // namespace korvex::fmt
