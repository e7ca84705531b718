// Parsing of format specifications into the descriptor tree, and the cache
// of the program's constant formats.
//
// Grammar (ANSI X3.9-1978, 13.2): "(" [list] ")", with blanks outside text
// insignificant and lower-case letters taken as upper case. Items of a list
// are separated by commas; a comma may be left out only between kP and an
// immediately following [r]F, E, D or G descriptor, and before or after a
// slash or a colon. Text after the final right parenthesis is ignored, as
// the standard allows for a format held in a character datum.
//
// Counts and widths are limited to 1 ... 32767 (the scale factor to
// -32767 ... 32767), so that no format can ask for an unbounded record.
// Rejected, each with the 1-based column of the fault (for a text that ends
// too early, the column after its last nonblank character): a missing
// parenthesis, an unknown descriptor, a missing comma, a zero or missing
// width or count, a repeat count on a descriptor that cannot take one
// ('text', nH, X, T, /, :, S, B, P), an empty or unterminated text, an nH
// text running past the end.
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "format/tree.h"

namespace korvex::fmt {

const Node& Engine::root(const Format& f) { return *f.root_; }

Format::Format() : text_("()"), root_(std::make_shared<const Node>()) {}
Format::~Format() = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;

namespace {

constexpr int MAXCOUNT = 32767;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The operation of a data edit descriptor's letter, or none for any other
// character.
std::optional<Op> dataOp(char c) {
  switch (c) {
    case 'I':
      return Op::I;
    case 'F':
      return Op::F;
    case 'E':
      return Op::E;
    case 'D':
      return Op::D;
    case 'G':
      return Op::G;
    case 'L':
      return Op::L;
    case 'A':
      return Op::A;
    default:
      return std::nullopt;
  }
}

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  Node parseAll() {
    if (peek() != '(') fail("FORMAT MUST BEGIN WITH A LEFT PARENTHESIS", i_);
    Node root = group(1, static_cast<int>(i_) + 1);
    root.revertIndex = -1;
    for (std::size_t j = 0; j < root.kids.size(); ++j)
      if (root.kids[j].op == Op::Group) root.revertIndex = static_cast<int>(j);
    const std::size_t from = root.revertIndex < 0 ? 0 : static_cast<std::size_t>(root.revertIndex);
    root.revertHasData = false;
    for (std::size_t j = from; j < root.kids.size(); ++j)
      if (hasData(root.kids[j])) root.revertHasData = true;
    return root;
  }

 private:
  enum class After { Open, Item, Comma, SlashColon, Scale };

  std::string_view s_;
  std::size_t i_ = 0;

  // A fault at the end of the text is placed just after its last nonblank
  // character, so that a format card's trailing blanks do not move it.
  [[noreturn]] void fail(const char* message, std::size_t at) const {
    if (at >= s_.size()) {
      const std::size_t last = s_.find_last_not_of(" \t");
      at = last == std::string_view::npos ? 0 : last + 1;
    }
    throw FormatError(message, std::string(s_), static_cast<int>(at) + 1);
  }

  static bool hasData(const Node& n) {
    if (isData(n.op)) return true;
    for (const Node& k : n.kids)
      if (hasData(k)) return true;
    return false;
  }

  void skipBlanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  char peek() {
    skipBlanks();
    return i_ < s_.size() ? upper(s_[i_]) : '\0';
  }

  // An unsigned integer constant; blanks between its digits are insignificant.
  int number(const char* missing) {
    if (!digit(peek())) fail(missing, i_);
    const std::size_t start = i_;
    long v = 0;
    while (digit(peek())) {
      v = v * 10 + (s_[i_] - '0');
      if (v > MAXCOUNT) fail("NUMBER TOO LARGE", start);
      ++i_;
    }
    return static_cast<int>(v);
  }
  int positive(const char* missing, const char* zero) {
    skipBlanks();
    const std::size_t at = i_;
    const int v = number(missing);
    if (v == 0) fail(zero, at);
    return v;
  }

  // A descriptor of one letter that a second letter may follow (T, TL,
  // TR; S, SP, SS): passes over the letters and gives the descriptor.
  Op letterPair(Op alone, char second1, Op with1, char second2, Op with2) {
    ++i_;
    const char c2 = peek();
    if (c2 != second1 && c2 != second2) return alone;
    ++i_;
    return c2 == second1 ? with1 : with2;
  }

  Node group(int repeat, int column) {
    Node g;
    g.op = Op::Group;
    g.repeat = repeat;
    g.column = column;
    ++i_;  // the left parenthesis
    After after = After::Open;
    for (;;) {
      const char c = peek();
      const std::size_t at = i_;
      if (c == '\0') fail("MISSING RIGHT PARENTHESIS", s_.size());
      if (c == ')') {
        if (after == After::Comma) fail("EXPECTED AN EDIT DESCRIPTOR", at);
        ++i_;
        return g;
      }
      if (c == ',') {
        if (after == After::Open || after == After::Comma) fail("EXPECTED AN EDIT DESCRIPTOR", at);
        ++i_;
        after = After::Comma;
        continue;
      }
      if (c == '/' || c == ':') {
        Node n;
        n.op = c == '/' ? Op::Slash : Op::Colon;
        n.column = static_cast<int>(at) + 1;
        ++i_;
        g.kids.push_back(std::move(n));
        after = After::SlashColon;
        continue;
      }
      if (after == After::Item) fail("MISSING COMMA", at);
      Node n = item();
      if (after == After::Scale && !(n.op == Op::F || n.op == Op::E || n.op == Op::D || n.op == Op::G))
        fail("MISSING COMMA", at);
      after = n.op == Op::P ? After::Scale : After::Item;
      g.kids.push_back(std::move(n));
    }
  }

  // One item of a list: a group, a quoted text, a signed scale factor, or an
  // edit descriptor with or without a count in front.
  Node item() {
    const char c = peek();
    const int column = static_cast<int>(i_) + 1;
    if (c == '(') return group(1, column);
    if (c == '\'') return quoted();
    if (c == '+' || c == '-') return signedScaleFactor(c, column);
    if (digit(c)) return countedItem(column);
    return uncountedItem(column);
  }

  // kP with a sign in front of k.
  Node signedScaleFactor(char sign, int column) {
    ++i_;
    if (!digit(peek())) fail("EXPECTED A SCALE FACTOR", i_);
    const int k = number("EXPECTED A SCALE FACTOR");
    if (peek() != 'P') fail("EXPECTED P AFTER A SIGNED SCALE FACTOR", i_);
    ++i_;
    Node n;
    n.op = Op::P;
    n.w = sign == '-' ? -k : k;
    n.column = column;
    return n;
  }

  // A number and what it counts: kP, nH text, nX, a repeated group or a
  // repeated data descriptor.
  Node countedItem(int column) {
    const std::size_t at = i_;
    const int count = number("EXPECTED A NUMBER");
    const char c = peek();
    const std::size_t after = i_;
    if (dataOp(c)) {
      if (count == 0) fail("REPEAT COUNT MUST NOT BE ZERO", at);
      return data(count, column);
    }
    Node n;
    n.column = column;
    switch (c) {
      case 'P':
        ++i_;
        n.op = Op::P;
        n.w = count;
        return n;
      case 'H':
        return hollerith(count, at, after, n);
      case 'X':
        if (count == 0) fail("COUNT MUST NOT BE ZERO", at);
        ++i_;
        n.op = Op::X;
        n.w = count;
        return n;
      case '(':
        if (count == 0) fail("REPEAT COUNT MUST NOT BE ZERO", at);
        return group(count, column);
      case '\'':
      case '/':
      case ':':
      case 'T':
      case 'S':
      case 'B':
        fail("REPEAT COUNT NOT ALLOWED HERE", at);
      default:
        fail(c == '\0' ? "MISSING RIGHT PARENTHESIS" : "EXPECTED AN EDIT DESCRIPTOR", c == '\0' ? s_.size() : after);
    }
  }

  // nH followed by its n characters; `letter` is the position of the H.
  Node hollerith(int count, std::size_t at, std::size_t letter, Node& n) {
    if (count == 0) fail("H TEXT MUST NOT BE EMPTY", at);
    if (s_.size() - (letter + 1) < static_cast<std::size_t>(count)) fail("H TEXT RUNS PAST THE END OF THE FORMAT", at);
    n.op = Op::Text;
    n.text = std::string(s_.substr(letter + 1, static_cast<std::size_t>(count)));
    i_ = letter + 1 + static_cast<std::size_t>(count);
    return n;
  }

  // A descriptor without a count: a data descriptor once, T/TL/TR, S/SP/SS,
  // BN/BZ; X, P and H without their number are faults.
  Node uncountedItem(int column) {
    const std::size_t at = i_;
    if (dataOp(peek())) return data(1, column);
    Node n;
    n.column = column;
    switch (peek()) {
      case 'T':
        n.op = letterPair(Op::T, 'L', Op::TL, 'R', Op::TR);
        n.w = positive("EXPECTED A COLUMN NUMBER", "COLUMN MUST NOT BE ZERO");
        return n;
      case 'S':
        n.op = letterPair(Op::S, 'P', Op::SP, 'S', Op::SS);
        return n;
      case 'B': {
        ++i_;
        const char c2 = peek();
        if (c2 != 'N' && c2 != 'Z') fail("EXPECTED BN OR BZ", at);
        ++i_;
        n.op = c2 == 'N' ? Op::BN : Op::BZ;
        return n;
      }
      case 'X':
        fail("X NEEDS A COUNT", at);
      case 'P':
        fail("P NEEDS A SCALE FACTOR", at);
      case 'H':
        fail("H NEEDS A COUNT", at);
      default:
        fail("UNKNOWN EDIT DESCRIPTOR", at);
    }
  }

  Node quoted() {
    const std::size_t start = i_;
    Node n;
    n.op = Op::Text;
    n.column = static_cast<int>(start) + 1;
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) fail("MISSING CLOSING APOSTROPHE", start);
      if (s_[i_] == '\'') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
          n.text += '\'';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      n.text += s_[i_++];
    }
    if (n.text.empty()) fail("TEXT MUST NOT BE EMPTY", start);
    return n;
  }

  Node data(int repeat, int column) {
    Node n;
    n.repeat = repeat;
    n.column = column;
    n.op = *dataOp(peek());
    ++i_;
    if (n.op == Op::A) {
      if (digit(peek())) {
        n.w = positive("EXPECTED A FIELD WIDTH", "FIELD WIDTH MUST NOT BE ZERO");
        n.hasWidth = true;
      }
      return n;
    }
    n.w = positive("EXPECTED A FIELD WIDTH", "FIELD WIDTH MUST NOT BE ZERO");
    n.hasWidth = true;
    if (n.op == Op::L) return n;
    if (n.op == Op::I) {
      if (peek() == '.') {
        ++i_;
        n.m = number("EXPECTED THE MINIMUM NUMBER OF DIGITS");
      }
      return n;
    }
    if (peek() != '.') fail("EXPECTED A DECIMAL POINT AND THE NUMBER OF DECIMALS", i_);
    ++i_;
    n.d = number("EXPECTED THE NUMBER OF DECIMALS");
    if ((n.op == Op::E || n.op == Op::G) && peek() == 'E') {
      ++i_;
      n.e = positive("EXPECTED THE NUMBER OF EXPONENT DIGITS", "EXPONENT DIGITS MUST NOT BE ZERO");
    }
    return n;
  }
};

}  // namespace

Format Format::parse(std::string_view text) {
  Format f;
  f.text_ = std::string(text);
  f.root_ = std::make_shared<const Node>(Parser(text).parseAll());
  return f;
}

const Format& FormatCache::get(std::string_view text) {
  const auto it = formats_.find(text);
  if (it != formats_.end()) return it->second;
  return formats_.emplace(std::string(text), Format::parse(text)).first->second;
}

}  // namespace korvex::fmt
