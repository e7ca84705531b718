// Input editors of the formatted-record layer (contract in input_editors.h).
#include "format/input_editors.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "format/scratch_buffer.h"

namespace korvex::fmt {

namespace {

constexpr const char* NOTINT = "EXPECTED AN INTEGER";
constexpr const char* NOTREAL = "EXPECTED A REAL NUMBER";
constexpr const char* REALRANGE = "REAL NUMBER OUT OF RANGE";
constexpr long EXPLIMIT = 100000;  // beyond any exponent of a finite nonzero value

bool digit(char c) { return c >= '0' && c <= '9'; }

// The text of one field; only a field of hundreds of columns needs the heap.
using Buffer = ScratchBuffer<256>;

// The field without leading blanks, other blanks dropped (BN) or zeros (BZ),
// into out (room for field.size() characters); its length.
std::size_t significant(std::string_view field, bool bz, char* out) {
  std::size_t j = 0, n = 0;
  while (j < field.size() && field[j] == ' ') ++j;
  for (; j < field.size(); ++j) {
    if (field[j] != ' ') {
      out[n++] = field[j];
    } else if (bz) {
      out[n++] = '0';
    }
  }
  return n;
}

// A real field as [-]digits e scale for std::from_chars, with the decimal
// exponent of its leading nonzero digit (to tell overflow from underflow).
struct RealText {
  std::size_t size = 0;
  long lead = 0;
};

// The decimal text of the significant characters s[0, n) into out (room for
// n + 24 characters), or nullptr with the message.
const char* realText(const char* s, std::size_t n, int d, int k, char* out, RealText& t) {
  std::size_t j = 0;
  char* o = out;
  if (j < n && (s[j] == '+' || s[j] == '-')) {
    if (s[j] == '-') *o++ = '-';
    ++j;
  }
  const char* mant = o;
  long frac = 0;
  bool point = false;
  while (j < n && digit(s[j])) *o++ = s[j++];
  if (j < n && s[j] == '.') {
    point = true;
    ++j;
    while (j < n && digit(s[j])) {
      *o++ = s[j++];
      ++frac;
    }
  }
  bool hasExp = false;
  long expo = 0;
  if (j < n) {
    const char c = s[j];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++j;
    } else if (c != '+' && c != '-') {
      return NOTREAL;
    }
    bool neg = false;
    if (j < n && (s[j] == '+' || s[j] == '-')) neg = s[j++] == '-';
    if (j >= n) return NOTREAL;
    for (; j < n; ++j) {
      if (!digit(s[j])) return NOTREAL;
      if (expo < EXPLIMIT) expo = expo * 10 + (s[j] - '0');
    }
    if (neg) expo = -expo;
    hasExp = true;
  }
  if (o == mant) *o++ = '0';
  if (!point) frac = d;
  const long scale = (hasExp ? expo : -static_cast<long>(k)) - frac;
  const char* nonzero = mant;
  while (nonzero < o && *nonzero == '0') ++nonzero;
  t.lead = static_cast<long>(o - nonzero) - 1 + scale;
  *o++ = 'e';
  o = std::to_chars(o, o + 16, scale).ptr;
  t.size = static_cast<std::size_t>(o - out);
  return nullptr;
}

// A real field to T (float or double): the correctly rounded value of its
// exact decimal value, a value too small being the nearest subnormal or a
// zero of its sign.
template <class T>
const char* inReal(std::string_view field, int d, int k, bool bz, T& v) {
  Buffer buf(2 * field.size() + 24);
  char* sig = buf.begin();
  char* text = sig + field.size();
  const std::size_t n = significant(field, bz, sig);
  RealText t;
  if (const char* bad = realText(sig, n, d, k, text, t)) return bad;
  T x = 0;
  const auto r = std::from_chars(text, text + t.size, x);
  if (r.ec == std::errc::result_out_of_range) {
    if (t.lead >= 0) return REALRANGE;
    x = text[0] == '-' ? -T(0) : T(0);
  } else if (r.ec != std::errc() || std::isinf(x)) {
    return REALRANGE;
  }
  v = x;
  return nullptr;
}

}  // namespace

const char* inInt(std::string_view field, bool bz, int& v) {
  std::size_t j = 0;
  while (j < field.size() && field[j] == ' ') ++j;
  if (j == field.size()) {
    v = 0;
    return nullptr;
  }
  bool neg = false;
  if (field[j] == '+' || field[j] == '-') neg = field[j++] == '-';
  long long a = 0;
  bool any = false;  // a digit, or a blank read as zero
  for (; j < field.size(); ++j) {
    const char c = field[j];
    if (c == ' ') {
      if (!bz) continue;
      a *= 10;
    } else if (digit(c)) {
      a = a * 10 + (c - '0');
    } else {
      return NOTINT;
    }
    any = true;
    if (a > 2147483648LL) return "INTEGER OUT OF RANGE";
  }
  if (!any) return NOTINT;
  if (neg) a = -a;
  if (a > 2147483647LL) return "INTEGER OUT OF RANGE";
  v = static_cast<int>(a);
  return nullptr;
}

const char* inFloat(std::string_view field, int d, int k, bool bz, float& v) { return inReal(field, d, k, bz, v); }

const char* inDouble(std::string_view field, int d, int k, bool bz, double& v) { return inReal(field, d, k, bz, v); }

const char* inLogical(std::string_view field, bool& v) {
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

void inChar(std::string_view text, std::size_t w, std::string& v) {
  const std::size_t len = v.size();
  // The field's characters from `from` on, the text then its padding.
  const std::size_t from = w >= len ? w - len : 0;
  for (std::size_t j = 0; j < len; ++j) {
    const std::size_t at = from + j;
    v[j] = at < w && at < text.size() ? text[at] : ' ';
  }
}

}  // namespace korvex::fmt
