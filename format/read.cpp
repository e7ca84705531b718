// Reading: the read handler of format control (control.h), consuming
// records.
//
// The first record is always read (an empty list skips one record); each
// slash and each reversion reads the next. A field reaching past the end
// of its record is padded with blanks; the padding counts for A fields
// only, never as digits (input_editors.h). Faults end the read with status
// Bad, the columns and text of the field and the message; values read
// before stay assigned, later items are left as they were. Besides the
// input editors' faults:
// - text ('...' or nH) in an input format: "TEXT IN AN INPUT FORMAT";
// - a descriptor that does not fit the item: "I FIELD FOR A REAL NUMBER",
//   "A FIELD FOR AN INTEGER", ... (integers take I, G and L, reals F, E, D
//   and G, characters A and G);
// - values left when the part reused by reversion has no data descriptor:
//   "FORMAT HAS NO FIELD FOR THE REMAINING ITEMS";
// - format control running away without a data descriptor (tree.h):
//   "FORMAT REPEATS TOO OFTEN WITHOUT A FIELD".
#include <string>

#include "format/control.h"
#include "format/input_editors.h"

namespace korvex::fmt {

namespace {

// "I FIELD FOR A REAL NUMBER": the descriptor's letter and the item's kind.
std::string misfit(const Node& n, Kind k) {
  constexpr const char* LETTERS = "?IFEDGLA";
  const char* what = k == Kind::Int    ? " FIELD FOR AN INTEGER"
                     : k == Kind::Char ? " FIELD FOR CHARACTERS"
                                       : " FIELD FOR A REAL NUMBER";
  return std::string(1, LETTERS[static_cast<int>(n.op)]) + what;
}

// Edits the field into the current value; nullptr, or the message of the fault.
// The field is the part of it inside the record (input_editors.h), w its width.
const char* apply(const Node& n, const ItemWalk& list, std::string_view field, std::size_t w, const Controls& c) {
  switch (list.item().kind) {
    case Kind::Int: {
      if (n.op == Op::I || n.op == Op::G) return inInt(field, c.bz, list.value<int>());
      if (n.op != Op::L) return "";
      bool b = false;
      if (const char* bad = inLogical(field, b)) return bad;
      list.value<int>() = b ? 1 : 0;
      return nullptr;
    }
    case Kind::Real:
      if (n.op == Op::F || n.op == Op::E || n.op == Op::D || n.op == Op::G)
        return inFloat(field, n.d, c.scale, c.bz, list.value<float>());
      return "";
    case Kind::Double:
      if (n.op == Op::F || n.op == Op::E || n.op == Op::D || n.op == Op::G)
        return inDouble(field, n.d, c.scale, c.bz, list.value<double>());
      return "";
    case Kind::Char:
      if (n.op != Op::A && n.op != Op::G) return "";
      inChar(field, w, list.value<std::string>());
      return nullptr;
  }
  return "";
}

struct Reader {
  RecordSource& source;
  ReadResult& r;
  std::string rec;

  bool record() {
    if (!source.next(rec)) {
      r.status = ReadResult::End;
      return false;
    }
    ++r.records;
    return true;
  }
  bool bad(const std::string& message, std::size_t pos, std::size_t width) {
    r.status = ReadResult::Bad;
    r.message = message;
    r.firstCol = static_cast<int>(pos) + 1;
    r.lastCol = static_cast<int>(pos + width);
    r.field = pos < rec.size() ? rec.substr(pos, width) : std::string();
    return false;
  }
  bool field(const Node& n, const ItemWalk& list, const Controls& c, std::size_t& pos) {
    const std::size_t w = n.hasWidth                       ? static_cast<std::size_t>(n.w)
                          : list.item().kind == Kind::Char ? list.value<std::string>().size()
                                                           : 1;
    const std::string_view field = pos < rec.size() ? std::string_view(rec).substr(pos, w) : std::string_view();
    if (const char* message = apply(n, list, field, w, c)) {
      // An empty message marks a descriptor that does not fit the item.
      return bad(*message != '\0' ? std::string(message) : misfit(n, list.item().kind), pos, w);
    }
    pos += w;
    ++r.assigned;
    return true;
  }
  bool text(const Node& n, std::size_t& pos) { return bad("TEXT IN AN INPUT FORMAT", pos, n.text.size()); }
};

}  // namespace

ReadResult read(const Format& f, RecordSource& source, std::span<const Item> items) {
  ReadResult r;
  Reader reader{source, r, {}};
  if (!reader.record()) return r;
  ItemWalk list(items);
  const Stop stop = control(Engine::root(f), list, reader);
  switch (stop.why) {
    case Stop::NoField:
      reader.bad("FORMAT HAS NO FIELD FOR THE REMAINING ITEMS", stop.pos, 0);
      break;
    case Stop::Runaway:
      reader.bad("FORMAT REPEATS TOO OFTEN WITHOUT A FIELD", stop.pos, 0);
      break;
    case Stop::Done:
    case Stop::Handler:
      break;
  }
  return r;
}

}  // namespace korvex::fmt
