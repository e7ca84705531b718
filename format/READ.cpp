// Reading: format control over the I/O list, consuming records.
//
// The first record is always read (an empty list skips one record); each
// slash and each reversion reads the next. A field reaching past the end
// of its record is padded with blanks. Format control ends as for writing.
// Faults end the read with status Bad, the columns and text of the field
// and the message; values read before stay assigned, later items are left
// as they were. Besides the input editors' faults:
// - text ('...' or nH) in an input format: "TEXT IN AN INPUT FORMAT";
// - a descriptor that does not fit the item: "I FIELD FOR A REAL NUMBER",
//   "A FIELD FOR AN INTEGER", ... (integers take I, G and L, reals F, E, D
//   and G, characters A and G);
// - values left when the part reused by reversion has no data descriptor:
//   "FORMAT HAS NO FIELD FOR THE REMAINING ITEMS";
// - format control running away without a data descriptor (NODE.h):
//   "FORMAT REPEATS TOO OFTEN WITHOUT A FIELD".
// Positions are clamped to MAXRECORD columns.
#include <algorithm>
#include <string>

#include "format/INPUT.h"
#include "format/NODE.h"

namespace korvex::fmt {

namespace {

constexpr std::size_t MAXRECORD = 1 << 20;

struct Controls {
  bool bz = false;  // BZ in effect
  int scale = 0;    // kP
};

// "I FIELD FOR A REAL NUMBER": the descriptor's letter and the item's kind.
std::string misfit(const Node& n, Kind k) {
  constexpr const char* LETTERS = "?IFEDGLA";
  const char* what = k == Kind::Int    ? " FIELD FOR AN INTEGER"
                     : k == Kind::Char ? " FIELD FOR CHARACTERS"
                                       : " FIELD FOR A REAL NUMBER";
  return std::string(1, LETTERS[static_cast<int>(n.op)]) + what;
}

// Edits the field into the current value; nullptr, or the message of the fault.
const char* apply(const Node& n, const ItemWalk& list, std::string_view field, const Controls& c) {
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
      inChar(field, list.value<std::string>());
      return nullptr;
  }
  return "";
}

}  // namespace

ReadResult read(const Format& f, RecordSource& source, std::span<const Item> items) {
  ReadResult r;
  std::string rec;
  std::size_t pos = 0;
  const auto nextRecord = [&]() {
    if (!source.next(rec)) {
      r.status = ReadResult::End;
      return false;
    }
    ++r.records;
    pos = 0;
    return true;
  };
  const auto bad = [&](const std::string& message, std::size_t width) {
    r.status = ReadResult::Bad;
    r.message = message;
    r.firstCol = static_cast<int>(pos) + 1;
    r.lastCol = static_cast<int>(pos + width);
    r.field = pos < rec.size() ? rec.substr(pos, width) : std::string();
  };

  if (!nextRecord()) return r;
  Controls c;
  Cursor cursor(Engine::root(f));
  ItemWalk list(items);
  for (;;) {
    const Node* n = cursor.next();
    if (n == nullptr) {
      if (cursor.runaway()) {
        bad("FORMAT REPEATS TOO OFTEN WITHOUT A FIELD", 0);
        return r;
      }
      if (!list.more()) return r;
      if (!cursor.reversionHasData()) {
        bad("FORMAT HAS NO FIELD FOR THE REMAINING ITEMS", 0);
        return r;
      }
      if (!nextRecord()) return r;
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
      case Op::A: {
        if (!list.more()) return r;
        const std::size_t w = n->hasWidth                      ? static_cast<std::size_t>(n->w)
                              : list.item().kind == Kind::Char ? list.value<std::string>().size()
                                                               : 1;
        std::string field = pos < rec.size() ? rec.substr(pos, w) : std::string();
        field.resize(w, ' ');
        if (const char* message = apply(*n, list, field, c)) {
          // An empty message marks a descriptor that does not fit the item.
          bad(*message != '\0' ? std::string(message) : misfit(*n, list.item().kind), w);
          return r;
        }
        pos += w;
        ++r.assigned;
        list.advance();
        break;
      }
      case Op::Colon:
        if (!list.more()) return r;
        break;
      case Op::Text: bad("TEXT IN AN INPUT FORMAT", n->text.size()); return r;
      case Op::X:
      case Op::TR: pos = std::min(pos + static_cast<std::size_t>(n->w), MAXRECORD); break;
      case Op::T: pos = static_cast<std::size_t>(n->w) - 1; break;
      case Op::TL:
        pos = pos > static_cast<std::size_t>(n->w) ? pos - static_cast<std::size_t>(n->w) : 0;
        break;
      case Op::Slash:
        if (!nextRecord()) return r;
        break;
      case Op::BN: c.bz = false; break;
      case Op::BZ: c.bz = true; break;
      case Op::P: c.scale = n->w; break;
      case Op::S:
      case Op::SP:
      case Op::SS:
      case Op::Group: break;
    }
  }
}

}  // namespace korvex::fmt
