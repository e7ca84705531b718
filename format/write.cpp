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

// The field's width: A without a width takes the length of its text.
std::size_t widthOf(const Node& n, const ItemWalk& list) {
  if (n.hasWidth) return static_cast<std::size_t>(n.w);
  return list.item().kind == Kind::Char ? list.value<std::string>().size() : 1;
}

// Edits the current value into the w characters at f.
void edit(char* f, int w, const Node& n, const ItemWalk& list, const Controls& c) {
  switch (list.item().kind) {
    case Kind::Int: {
      const long long v = list.value<int>();
      if (n.op == Op::I) return outInt(f, w, v, n.m, c.plus);
      if (n.op == Op::G) return outInt(f, w, v, -1, c.plus);
      if (n.op == Op::L) return outLogical(f, w, v != 0);
      return stars(f, w);
    }
    case Kind::Real:
    case Kind::Double: {
      const double x = list.item().kind == Kind::Real ? static_cast<double>(list.value<float>()) : list.value<double>();
      switch (n.op) {
        case Op::F:
          return outFixed(f, w, x, n.d, c.scale, c.plus);
        case Op::E:
          return outExp(f, w, x, n.d, n.e, c.scale, c.plus, 'E');
        case Op::D:
          return outExp(f, w, x, n.d, 0, c.scale, c.plus, 'D');
        case Op::G:
          return outGeneral(f, w, x, n.d, n.e, c.scale, c.plus);
        default:
          return stars(f, w);
      }
    }
    case Kind::Char:
      if (n.op == Op::A || n.op == Op::G) return outChar(f, w, list.value<std::string>());
      return stars(f, w);
  }
}

// Room for a line-printer line, so that a record rarely grows its buffer.
constexpr std::size_t LINEROOM = 136;

struct Writer {
  std::vector<std::string> records;
  std::string rec;
  Writer() { rec.reserve(LINEROOM); }
  std::string spill;  // a field that runs past MAXRECORD, before its cut

  void place(std::string_view s, std::size_t& pos) {
    const std::size_t n = std::min(s.size(), MAXRECORD - pos);
    if (rec.size() < pos + n) rec.resize(pos + n, ' ');
    std::copy_n(s.begin(), n, rec.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += n;
  }
  // The field is edited in place in the record; only one that runs past
  // MAXRECORD goes through the spill buffer.
  bool field(const Node& n, const ItemWalk& list, const Controls& c, std::size_t& pos) {
    const std::size_t w = widthOf(n, list);
    if (w > MAXRECORD - pos) {
      spill.assign(w, ' ');
      edit(spill.data(), static_cast<int>(w), n, list, c);
      place(spill, pos);
      return true;
    }
    if (rec.size() < pos + w) rec.resize(pos + w, ' ');
    edit(rec.data() + pos, static_cast<int>(w), n, list, c);
    pos += w;
    return true;
  }
  bool text(const Node& n, std::size_t& pos) {
    place(n.text, pos);
    return true;
  }
  // The next record gets the room of this one.
  bool record() {
    const std::size_t size = rec.size();
    finish();
    rec.reserve(std::max(size, LINEROOM));
    return true;
  }
  void finish() {
    records.push_back(std::move(rec));
    rec.clear();
  }
};

}  // namespace

std::vector<std::string> write(const Format& f, std::span<const Item> items) {
  Writer w;
  ItemWalk list(items);
  control(Engine::root(f), list, w);
  w.finish();
  return std::move(w.records);
}

}  // namespace korvex::fmt
