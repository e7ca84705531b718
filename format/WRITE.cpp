// Writing: format control over the I/O list, producing the records.
//
// A record holds every character position written; positioning (nX, T,
// TL, TR) past the last character written does not lengthen it, and
// positions skipped before a later character are blanks. Format control
// ends at a data descriptor or a colon when no value remains, or at the
// final parenthesis. Values left when the part of the format reused by
// reversion has no data descriptor, or when format control runs away
// without one (NODE.h), are not written: the records so far are returned
// rather than looping. Positions are clamped to MAXRECORD columns and
// characters past them are dropped. A value meeting a descriptor of another
// kind (I for a real, F for an integer, A for a number) gets a field of
// asterisks. G on an integer is Iw, G on a character item is Aw, L on an
// integer writes T for nonzero.
#include <algorithm>
#include <string>
#include <vector>

#include "format/NODE.h"
#include "format/OUTPUT.h"

namespace korvex::fmt {

namespace {

constexpr std::size_t MAXRECORD = 1 << 20;

struct Controls {
  bool plus = false;  // SP in effect
  int scale = 0;      // kP
};

std::string edit(const Node& n, const ItemWalk& list, const Controls& c) {
  const int width = n.hasWidth ? n.w : 1;
  switch (list.item().kind) {
    case Kind::Int: {
      const long long v = list.value<int>();
      if (n.op == Op::I) return outInt(v, n.w, n.m, c.plus);
      if (n.op == Op::G) return outInt(v, n.w, -1, c.plus);
      if (n.op == Op::L) return outLogical(v != 0, n.w);
      return stars(width);
    }
    case Kind::Real:
    case Kind::Double: {
      const double x =
          list.item().kind == Kind::Real ? static_cast<double>(list.value<float>()) : list.value<double>();
      switch (n.op) {
        case Op::F: return outFixed(x, n.w, n.d, c.scale, c.plus);
        case Op::E: return outExp(x, n.w, n.d, n.e, c.scale, c.plus, 'E');
        case Op::D: return outExp(x, n.w, n.d, 0, c.scale, c.plus, 'D');
        case Op::G: return outGeneral(x, n.w, n.d, n.e, c.scale, c.plus);
        default: return stars(width);
      }
    }
    case Kind::Char: {
      const std::string& s = list.value<std::string>();
      if (n.op == Op::A) return outChar(s, n.w, n.hasWidth);
      if (n.op == Op::G) return outChar(s, n.w, true);
      return stars(width);
    }
  }
  return stars(width);
}

}  // namespace

std::vector<std::string> write(const Format& f, std::span<const Item> items) {
  std::vector<std::string> records;
  std::string rec;
  std::size_t pos = 0;
  const auto place = [&](const std::string& s) {
    const std::size_t n = std::min(s.size(), MAXRECORD - pos);
    if (rec.size() < pos + n) rec.resize(pos + n, ' ');
    rec.replace(pos, n, s, 0, n);
    pos += n;
  };
  const auto endRecord = [&]() {
    records.push_back(std::move(rec));
    rec.clear();
    pos = 0;
  };

  Controls c;
  Cursor cursor(Engine::root(f));
  ItemWalk list(items);
  bool done = false;
  while (!done) {
    const Node* n = cursor.next();
    if (n == nullptr) {
      if (!list.more() || !cursor.reversionHasData() || cursor.runaway()) break;
      endRecord();
      cursor.revert();
      continue;
    }
    switch (n->op) {
      case Op::I:
      case Op::F:
      case Op::E:
      case Op::D:
      case Op::G:
      case Op::L:
      case Op::A:
        if (!list.more()) {
          done = true;
          break;
        }
        place(edit(*n, list, c));
        list.advance();
        break;
      case Op::Colon: done = !list.more(); break;
      case Op::Text: place(n->text); break;
      case Op::X:
      case Op::TR: pos = std::min(pos + static_cast<std::size_t>(n->w), MAXRECORD); break;
      case Op::T: pos = static_cast<std::size_t>(n->w) - 1; break;
      case Op::TL:
        pos = pos > static_cast<std::size_t>(n->w) ? pos - static_cast<std::size_t>(n->w) : 0;
        break;
      case Op::Slash: endRecord(); break;
      case Op::S:
      case Op::SS: c.plus = false; break;
      case Op::SP: c.plus = true; break;
      case Op::P: c.scale = n->w; break;
      case Op::BN:
      case Op::BZ:
      case Op::Group: break;
    }
  }
  endRecord();
  return records;
}

}  // namespace korvex::fmt
