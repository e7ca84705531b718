// The editors of the formatted-record layer as they were before their fast
// paths: each value through decimal strings on the heap (roundAt ->
// decimalExponent -> roundSig, 17-digit to_chars, then character by
// character), each field read through four or five strings and strtof.
// Kept only as a reference that the fast editors must equal character for
// character and bit for bit.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace korvex::fmt::slow {

inline std::string stars(int w);

namespace detail_out {

// Significant digits that always hold the exact decimal expansion of a double.
inline constexpr int EXACTDIGITS = 770;

// The powers of ten that a double holds exactly.
inline constexpr double EXACTPOWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// value = 0.digits x 10**exp; empty digits mean zero.
struct Decimal {
  std::string digits;
  int exp = 0;
};

// |x| rounded to sig >= 1 significant digits, exact ties to even.
inline Decimal roundSig(double ax, int sig) {
  std::string buf(static_cast<std::size_t>(sig) + 32, '\0');
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), ax, std::chars_format::scientific, sig - 1);
  Decimal out;
  const char* p = buf.data();
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') out.digits += *p;
  out.exp = std::atoi(p + 1) + 1;
  return out;
}

// The exponent e10 with 10**e10 <= |x| < 10**(e10+1), exactly.
inline int decimalExponent(double ax) {
  const Decimal d = roundSig(ax, 17);
  // Rounding to 17 digits can carry into the next power of ten only when the
  // result reads 1000...; then the exact expansion decides.
  if (d.digits.find_first_not_of('0', 1) != std::string::npos) return d.exp - 1;
  const int n = d.exp - 1;                                         // ax rounds to 10**n
  if (n >= 0 && n <= 22) return ax >= EXACTPOWERS[n] ? n : n - 1;  // powers held exactly
  return roundSig(ax, EXACTDIGITS).exp - 1;
}

// |x| rounded to a multiple of 10**pos, exact ties to even.
inline Decimal roundAt(double ax, int pos) {
  const int e10 = decimalExponent(ax);
  const long sig = static_cast<long>(e10) - pos + 1;
  if (sig >= 1) return roundSig(ax, static_cast<int>(sig));
  if (sig < 0) return {};
  // The unit to round to lies just above the leading digit: the result is
  // that unit or zero, by the exact leading digits (a tie goes to zero).
  const Decimal ex = roundSig(ax, EXACTDIGITS);
  const char lead = ex.digits[0];
  const bool up = lead > '5' || (lead == '5' && ex.digits.find_first_not_of('0', 1) != std::string::npos);
  if (!up) return {};
  return {"1", pos + 1};
}

// Digit of weight 10**(exp-1-idx) counted from the first digit; zeros outside.
inline char digitAt(const Decimal& r, long idx) {
  if (idx < 0 || idx >= static_cast<long>(r.digits.size())) return '0';
  return r.digits[static_cast<std::size_t>(idx)];
}

inline std::string fit(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

inline std::string signOf(bool negative, bool plus) { return negative ? "-" : plus ? "+" : ""; }

// Infinity and NaN as gfortran writes them.
inline std::string outSpecial(double x, int w, bool plus) {
  if (w < 3) return stars(w);
  if (std::isnan(x)) return fit("NaN", w);
  const bool neg = std::signbit(x);
  const bool signed_ = neg || plus;
  if (signed_ && w == 3) return stars(w);
  std::string s = w > 8 || (w == 8 && !signed_) ? "Infinity" : "Inf";
  if (signed_) s = (neg ? "-" : "+") + s;
  return fit(s, w);
}

}  // namespace detail_out
using namespace detail_out;

inline std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

inline std::string outInt(long long v, int w, int m, bool plus) {
  const bool neg = v < 0;
  const unsigned long long a = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string digits = m == 0 && a == 0 ? std::string() : std::to_string(a);
  if (m > 0 && static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  if (digits.empty()) return std::string(static_cast<std::size_t>(w), ' ');
  return fit(signOf(neg, plus) + digits, w);
}

inline std::string outFixed(double x, int w, int d, int k, bool plus) {
  if (!std::isfinite(x)) return outSpecial(x, w, plus);
  if (w <= 0) return stars(w);
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  Decimal r;
  if (ax != 0) {
    r = roundAt(ax, -(d + k));
    if (!r.digits.empty()) r.exp += k;
  }
  std::string ip;
  if (!r.digits.empty() && r.exp > 0)
    for (long j = 0; j < r.exp; ++j) ip += digitAt(r, j);
  std::string fp;
  for (long j = 0; j < d; ++j) fp += digitAt(r, r.exp + j);
  const std::string sign = signOf(neg, plus);
  if (!ip.empty()) return fit(sign + ip + "." + fp, w);
  const std::string withZero = sign + "0." + fp;
  if (static_cast<int>(withZero.size()) <= w || d == 0) return fit(withZero, w);
  return fit(sign + "." + fp, w);
}

inline std::string outExp(double x, int w, int d, int e, int k, bool plus, char letter) {
  if (!std::isfinite(x)) return outSpecial(x, w, plus);
  if (k <= -d || k > d + 1) return stars(w);
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  const int sig = k > 0 ? d + 1 : d + k;
  Decimal r;
  int expo = 0;
  if (ax == 0) {
    r.digits.assign(static_cast<std::size_t>(sig), '0');
  } else {
    r = roundSig(ax, sig);
    expo = r.exp - k;
  }
  std::string ip, fp;
  if (k > 0) {
    ip = r.digits.substr(0, static_cast<std::size_t>(k));
    fp = r.digits.substr(static_cast<std::size_t>(k));
  } else {
    fp = std::string(static_cast<std::size_t>(-k), '0') + r.digits;
  }
  const int aexp = std::abs(expo);
  const char esign = expo < 0 ? '-' : '+';
  std::string ex;
  if (e == 0) {
    if (aexp <= 99) {
      ex = std::string(1, letter) + esign + (aexp < 10 ? "0" : "") + std::to_string(aexp);
    } else if (aexp <= 999) {
      ex = std::string(1, esign) + std::to_string(aexp);
    } else {
      return stars(w);
    }
  } else {
    std::string digits = std::to_string(aexp);
    if (static_cast<int>(digits.size()) > e) return stars(w);
    ex = std::string(1, letter) + esign + std::string(static_cast<std::size_t>(e) - digits.size(), '0') + digits;
  }
  const std::string sign = signOf(neg, plus);
  if (!ip.empty()) return fit(sign + ip + "." + fp + ex, w);
  const std::string withZero = sign + "0." + fp + ex;
  if (static_cast<int>(withZero.size()) <= w) return fit(withZero, w);
  return fit(sign + "." + fp + ex, w);
}

inline std::string outGeneral(double x, int w, int d, int e, int k, bool plus) {
  if (!std::isfinite(x)) return outSpecial(x, w, plus);
  const double ax = std::fabs(x);
  if (ax == 0) return outExp(x, w, d, e, k, plus, 'E');
  const int e10 = decimalExponent(ax);
  if (e10 < -1 || e10 >= d) return outExp(x, w, d, e, k, plus, 'E');
  const int n = e > 0 ? e + 2 : 4;
  const int i = e10 + 1;
  if (w - n <= 0) return stars(w);
  const std::string f = outFixed(x, w - n, d - i, 0, plus);
  if (f.find('*') != std::string::npos) return stars(w);
  return f + std::string(static_cast<std::size_t>(n), ' ');
}

inline std::string outLogical(bool v, int w) {
  return std::string(static_cast<std::size_t>(w) - 1, ' ') + (v ? 'T' : 'F');
}

inline std::string outChar(const std::string& s, int w, bool hasWidth) {
  if (!hasWidth) return s;
  const auto uw = static_cast<std::size_t>(w);
  if (uw <= s.size()) return s.substr(0, uw);
  return std::string(uw - s.size(), ' ') + s;
}

namespace detail_in {

inline constexpr const char* NOTINT = "EXPECTED AN INTEGER";
inline constexpr const char* NOTREAL = "EXPECTED A REAL NUMBER";
inline constexpr long EXPLIMIT = 100000;  // beyond any exponent of a finite nonzero value

inline bool digit(char c) { return c >= '0' && c <= '9'; }

// The field without leading blanks, other blanks dropped (BN) or zeros (BZ).
inline std::string significant(std::string_view field, bool bz) {
  std::string s;
  std::size_t j = 0;
  while (j < field.size() && field[j] == ' ') ++j;
  for (; j < field.size(); ++j) {
    if (field[j] == ' ') {
      if (bz) s += '0';
    } else {
      s += field[j];
    }
  }
  return s;
}

// The decimal text of a real field ready for strtod ("123e-2"), or nullptr
// with the message.
inline const char* realText(std::string_view field, int d, int k, bool bz, std::string& out) {
  const std::string s = significant(field, bz);
  std::size_t j = 0;
  std::string sign;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) sign = s[j++];
  std::string mant;
  long frac = 0;
  bool point = false;
  while (j < s.size() && digit(s[j])) mant += s[j++];
  if (j < s.size() && s[j] == '.') {
    point = true;
    ++j;
    while (j < s.size() && digit(s[j])) {
      mant += s[j++];
      ++frac;
    }
  }
  bool hasExp = false;
  long expo = 0;
  if (j < s.size()) {
    const char c = s[j];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++j;
    } else if (c != '+' && c != '-') {
      return NOTREAL;
    }
    bool neg = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) neg = s[j++] == '-';
    if (j >= s.size()) return NOTREAL;
    for (; j < s.size(); ++j) {
      if (!digit(s[j])) return NOTREAL;
      if (expo < EXPLIMIT) expo = expo * 10 + (s[j] - '0');
    }
    if (neg) expo = -expo;
    hasExp = true;
  }
  if (mant.empty()) mant = "0";
  if (!point) frac = d;
  const long scale = (hasExp ? expo : -static_cast<long>(k)) - frac;
  out = sign + mant + "e" + std::to_string(scale);
  return nullptr;
}

}  // namespace detail_in
using namespace detail_in;

inline const char* inInt(std::string_view field, bool bz, int& v) {
  const std::string s = significant(field, bz);
  std::size_t j = 0;
  bool neg = false;
  if (s.empty()) {
    v = 0;
    return nullptr;
  }
  if (s[j] == '+' || s[j] == '-') neg = s[j++] == '-';
  if (j >= s.size()) return NOTINT;
  long long a = 0;
  for (; j < s.size(); ++j) {
    if (!digit(s[j])) return NOTINT;
    a = a * 10 + (s[j] - '0');
    if (a > 2147483648LL) return "INTEGER OUT OF RANGE";
  }
  if (neg) a = -a;
  if (a > 2147483647LL) return "INTEGER OUT OF RANGE";
  v = static_cast<int>(a);
  return nullptr;
}

inline const char* inFloat(std::string_view field, int d, int k, bool bz, float& v) {
  std::string text;
  if (const char* bad = realText(field, d, k, bz, text)) return bad;
  errno = 0;
  const float x = std::strtof(text.c_str(), nullptr);
  if (std::isinf(x)) return "REAL NUMBER OUT OF RANGE";
  v = x;
  return nullptr;
}

inline const char* inDouble(std::string_view field, int d, int k, bool bz, double& v) {
  std::string text;
  if (const char* bad = realText(field, d, k, bz, text)) return bad;
  errno = 0;
  const double x = std::strtod(text.c_str(), nullptr);
  if (std::isinf(x)) return "REAL NUMBER OUT OF RANGE";
  v = x;
  return nullptr;
}

inline const char* inLogical(std::string_view field, bool& v) {
  std::size_t j = 0;
  while (j < field.size() && field[j] == ' ') ++j;
  if (j < field.size() && field[j] == '.') ++j;
  if (j < field.size()) {
    const char c = field[j];
    if (c == 'T' || c == 't' || c == 'F' || c == 'f') {
      v = c == 'T' || c == 't';
      return nullptr;
    }
  }
  return "EXPECTED T OR F";
}

inline void inChar(std::string_view field, std::string& v) {
  const std::size_t len = v.size();
  if (field.size() >= len) {
    v = std::string(field.substr(field.size() - len));
  } else {
    v = std::string(field) + std::string(len - field.size(), ' ');
  }
}

}  // namespace korvex::fmt::slow
