// Writing: the write handler of format control (control.h), producing the
// records.
//
// A record holds every character position written; positioning (nX, T,
// TL, TR) past the last character written does not lengthen it, and
// positions skipped before a later character are blanks. Values left when
// format control stops without a field for them (control.h) are not
// written: the records so far are returned rather than looping. Characters
// past MAXRECORD are dropped. A value meeting a descriptor of another kind
// (I for a real, F for an integer, A for a number) gets a field of
// asterisks. G on an integer is Iw, G on a character item is Aw, L on an
// integer writes T for nonzero.
#include <algorithm>
#include <string>
#include <vector>

#include "format/control.h"
#include "format/output_editors.h"

namespace korvex::fmt {

namespace {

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

struct Writer {
  std::vector<std::string> records;
  std::string rec;

  void place(std::string_view s, std::size_t& pos) {
    const std::size_t n = std::min(s.size(), MAXRECORD - pos);
    if (rec.size() < pos + n) rec.resize(pos + n, ' ');
    rec.replace(pos, n, s.substr(0, n));
    pos += n;
  }
  bool field(const Node& n, const ItemWalk& list, const Controls& c, std::size_t& pos) {
    place(edit(n, list, c), pos);
    return true;
  }
  bool text(const Node& n, std::size_t& pos) {
    place(n.text, pos);
    return true;
  }
  bool record() {
    records.push_back(std::move(rec));
    rec.clear();
    return true;
  }
};

}  // namespace

std::vector<std::string> write(const Format& f, std::span<const Item> items) {
  Writer w;
  ItemWalk list(items);
  control(Engine::root(f), list, w);
  w.record();
  return std::move(w.records);
}

}  // namespace korvex::fmt
