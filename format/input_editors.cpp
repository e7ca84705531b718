// Input editors of the formatted-record layer (contract in input_editors.h).
#include "format/input_editors.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace korvex::fmt {

namespace {

constexpr const char* NOTINT = "EXPECTED AN INTEGER";
constexpr const char* NOTREAL = "EXPECTED A REAL NUMBER";
constexpr long EXPLIMIT = 100000;  // beyond any exponent of a finite nonzero value

bool digit(char c) { return c >= '0' && c <= '9'; }

// The field without leading blanks, other blanks dropped (BN) or zeros (BZ).
std::string significant(std::string_view field, bool bz) {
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
const char* realText(std::string_view field, int d, int k, bool bz, std::string& out) {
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

}  // namespace

const char* inInt(std::string_view field, bool bz, int& v) {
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

const char* inFloat(std::string_view field, int d, int k, bool bz, float& v) {
  std::string text;
  if (const char* bad = realText(field, d, k, bz, text)) return bad;
  errno = 0;
  const float x = std::strtof(text.c_str(), nullptr);
  if (std::isinf(x)) return "REAL NUMBER OUT OF RANGE";
  v = x;
  return nullptr;
}

const char* inDouble(std::string_view field, int d, int k, bool bz, double& v) {
  std::string text;
  if (const char* bad = realText(field, d, k, bz, text)) return bad;
  errno = 0;
  const double x = std::strtod(text.c_str(), nullptr);
  if (std::isinf(x)) return "REAL NUMBER OUT OF RANGE";
  v = x;
  return nullptr;
}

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
