// korvex-fmt: runs cases of the formatted-record layer from standard input
// and prints one result block per case, so that any table of cases can be
// compared with another implementation of the same formatted I/O.
//
// Case lines ('#' lines and blank lines are ignored):
//   OUT|<format>|<item> <item> ...     items i:<int>, r:<decimal>|r:0x<8 hex>,
//                                      d:<decimal>|d:0x<16 hex>, a:<text>
//                                      (\s blank, \p bar, \\ backslash; "a:" is one blank)
//   IN|<format>|<kind> ...|<record>[|<record>...]   kinds i, r, d, aN
// Result block: "CASE <n>", the case line, then "REC |...|" per record
// written or "VAL ..." per item read, then "STATUS OK", "STATUS EOF" or
// "STATUS ERR <message>".
// A malformed case line (an unknown item or kind, a character length that
// is not a number from 0 to MAXLENGTH) gets "STATUS ERR BAD ..." in its
// block and a message on standard error naming the line; the other cases
// still run, and the exit status is then 1.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "format/format.h"

namespace {

using namespace korvex::fmt;

// The longest character item a case may ask for, far beyond any record of
// the program, so that a case line cannot ask for gigabytes.
constexpr int MAXLENGTH = 32767;

int caseNumber = 0;  // of the case being run, for messages
int lineNumber = 0;  // of that case in the input
bool malformed = false;

void refuse(const std::string& what) {
  std::cout << "STATUS ERR BAD " << what << "\n";
  std::cerr << "korvex-fmt: line " << lineNumber << " (case " << caseNumber << "): " << what << "\n";
  malformed = true;
}

// The length of a character kind "aN", or -1 when N is not a number from 0
// to MAXLENGTH.
int characterLength(const std::string& kind) {
  int n = -1;
  const char* first = kind.data() + 1;
  const char* last = kind.data() + kind.size();
  const auto [end, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || end != last || n < 0 || n > MAXLENGTH) return -1;
  return n;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  for (const std::string& w : split(s, ' '))
    if (!w.empty()) out.push_back(w);
  return out;
}

std::string unescape(const std::string& s) {
  if (s.empty()) return " ";
  std::string out;
  for (std::size_t j = 0; j < s.size(); ++j) {
    if (s[j] == '\\' && j + 1 < s.size()) {
      const char c = s[++j];
      out += c == 's' ? ' ' : c == 'p' ? '|' : c;
    } else {
      out += s[j];
    }
  }
  return out;
}

struct Values {
  // Stable storage for the items of one case.
  std::vector<int> ints;
  std::vector<float> reals;
  std::vector<double> doubles;
  std::vector<std::string> chars;
  std::vector<Kind> kinds;
  std::vector<std::size_t> slot;
  explicit Values(std::size_t n) {
    ints.reserve(n);
    reals.reserve(n);
    doubles.reserve(n);
    chars.reserve(n);
  }
  void add(Kind k) {
    kinds.push_back(k);
    switch (k) {
      case Kind::Int:
        slot.push_back(ints.size());
        ints.push_back(0);
        break;
      case Kind::Real:
        slot.push_back(reals.size());
        reals.push_back(0);
        break;
      case Kind::Double:
        slot.push_back(doubles.size());
        doubles.push_back(0);
        break;
      case Kind::Char:
        slot.push_back(chars.size());
        chars.emplace_back();
        break;
    }
  }
  std::vector<Item> items() {
    std::vector<Item> out;
    for (std::size_t j = 0; j < kinds.size(); ++j) {
      Item it;
      it.kind = kinds[j];
      switch (kinds[j]) {
        case Kind::Int:
          it.p = &ints[slot[j]];
          break;
        case Kind::Real:
          it.p = &reals[slot[j]];
          break;
        case Kind::Double:
          it.p = &doubles[slot[j]];
          break;
        case Kind::Char:
          it.p = &chars[slot[j]];
          break;
      }
      out.push_back(it);
    }
    return out;
  }
};

bool parseItem(const std::string& w, Values& v) {
  if (w.size() < 2 || w[1] != ':') return false;
  const std::string t = w.substr(2);
  switch (w[0]) {
    case 'i':
      v.add(Kind::Int);
      v.ints.back() = static_cast<int>(std::strtoll(t.c_str(), nullptr, 10));
      return true;
    case 'r':
      v.add(Kind::Real);
      if (t.rfind("0x", 0) == 0) {
        const auto bits = static_cast<std::uint32_t>(std::strtoul(t.c_str() + 2, nullptr, 16));
        std::memcpy(&v.reals.back(), &bits, 4);
      } else {
        v.reals.back() = std::strtof(t.c_str(), nullptr);
      }
      return true;
    case 'd':
      v.add(Kind::Double);
      if (t.rfind("0x", 0) == 0) {
        const auto bits = static_cast<std::uint64_t>(std::strtoull(t.c_str() + 2, nullptr, 16));
        std::memcpy(&v.doubles.back(), &bits, 8);
      } else {
        v.doubles.back() = std::strtod(t.c_str(), nullptr);
      }
      return true;
    case 'a':
      v.add(Kind::Char);
      v.chars.back() = unescape(t);
      return true;
    default:
      return false;
  }
}

std::string formatError(const FormatError& e) {
  return std::string(e.what()) + " AT COLUMN " + std::to_string(e.position);
}

void runOut(const std::vector<std::string>& f) {
  const std::vector<std::string> ws = f.size() > 2 ? words(f[2]) : std::vector<std::string>{};
  Values v(ws.size());
  for (const std::string& w : ws) {
    if (!parseItem(w, v)) {
      refuse("ITEM " + w);
      return;
    }
  }
  try {
    const Format fm = Format::parse(f[1]);
    const std::vector<Item> items = v.items();
    for (const std::string& r : write(fm, items)) std::cout << "REC |" << r << "|\n";
    std::cout << "STATUS OK\n";
  } catch (const FormatError& e) {
    std::cout << "STATUS ERR " << formatError(e) << "\n";
  }
}

void runIn(const std::vector<std::string>& f) {
  if (f.size() < 3) {
    refuse("CASE LINE");
    return;
  }
  const std::vector<std::string> ks = words(f[2]);
  Values v(ks.size());
  for (const std::string& k : ks) {
    if (k == "i") {
      v.add(Kind::Int);
    } else if (k == "r") {
      v.add(Kind::Real);
    } else if (k == "d") {
      v.add(Kind::Double);
    } else if (k.size() > 1 && k[0] == 'a') {
      const int len = characterLength(k);
      if (len < 0) {
        refuse("KIND " + k + ": THE CHARACTER LENGTH MUST BE A NUMBER FROM 0 TO " + std::to_string(MAXLENGTH));
        return;
      }
      v.add(Kind::Char);
      v.chars.back().assign(static_cast<std::size_t>(len), ' ');
    } else {
      refuse("KIND " + k);
      return;
    }
  }
  const std::vector<std::string> records(f.begin() + 3, f.end());
  ReadResult r;
  try {
    const Format fm = Format::parse(f[1]);
    const std::vector<Item> items = v.items();
    VectorSource src(records);
    r = read(fm, src, items);
  } catch (const FormatError& e) {
    for (const std::string& k : ks) std::cout << "VAL " << k << " UNSET\n";
    std::cout << "STATUS ERR " << formatError(e) << "\n";
    return;
  }
  for (std::size_t j = 0; j < ks.size(); ++j) {
    std::cout << "VAL " << ks[j] << " ";
    if (static_cast<int>(j) >= r.assigned) {
      std::cout << "UNSET\n";
      continue;
    }
    const std::size_t s = v.slot[j];
    char buf[96];
    switch (v.kinds[j]) {
      case Kind::Int:
        std::cout << v.ints[s] << "\n";
        break;
      case Kind::Real: {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v.reals[s], 4);
        std::snprintf(buf, sizeof buf, "0x%08" PRIx32 " %.9g", bits, static_cast<double>(v.reals[s]));
        std::cout << buf << "\n";
        break;
      }
      case Kind::Double: {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v.doubles[s], 8);
        std::snprintf(buf, sizeof buf, "0x%016" PRIx64 " %.17g", bits, v.doubles[s]);
        std::cout << buf << "\n";
        break;
      }
      case Kind::Char:
        std::cout << "|" << v.chars[s] << "|\n";
        break;
    }
  }
  switch (r.status) {
    case ReadResult::Ok:
      std::cout << "STATUS OK\n";
      break;
    case ReadResult::End:
      std::cout << "STATUS EOF\n";
      break;
    case ReadResult::Bad:
      std::cout << "STATUS ERR " << r.message << " IN COLUMNS " << r.firstCol << "-" << r.lastCol << "\n";
      break;
  }
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    std::cout << "CASE " << ++caseNumber << "\n" << line << "\n";
    const std::vector<std::string> f = split(line, '|');
    if (f.size() >= 2 && f[0] == "OUT") {
      runOut(f);
    } else if (f.size() >= 2 && f[0] == "IN") {
      runIn(f);
    } else {
      refuse("CASE LINE");
    }
  }
  return malformed ? 1 : 0;
}
