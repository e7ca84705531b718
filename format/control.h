// Format control: the one loop that walks a format over an I/O list, shared
// by reading and writing. It keeps the position in the current record, the
// scale factor and the sign and blank controls, and hands every data
// descriptor, literal text and record change to a handler. Internal to the
// formatted-record layer.
//
// Contract of control(root, list, handler)
// - Walks the descriptors in the order of format control (tree.h), with
//   reversion: when the final right parenthesis is reached and values are
//   left, handler.record() starts a new record and control resumes at the
//   reversion point. A slash also calls handler.record().
// - A data descriptor with a value left calls handler.field(n, list, c, pos)
//   with pos the 0-based position in the record; the handler edits the
//   current value, moves pos past the field and returns true, or returns
//   false to stop (a fault). control() then advances the list.
// - Literal text calls handler.text(n, pos) (true to go on).
// - nX and TRn move right, Tn to column n, TLn left but not before column
//   1; positions are clamped to MAXRECORD.
// - kP sets the scale factor, SP/SS/S the plus sign, BN/BZ the blanks;
//   reversion does not reset them.
// Result: why control stopped, and the position in the record then. Done: at a data descriptor or colon with no
// value left, or at the final parenthesis with none left. NoField: values
// are left but the part of the format reused by reversion has no data
// descriptor. Runaway: format control ran IDLELIMIT steps without a data
// descriptor (tree.h). Handler: the handler returned false.
#pragma once

#include <algorithm>
#include <cstddef>

#include "format/tree.h"

namespace korvex::fmt {

// Positions beyond this column are clamped, so that no format can ask for
// an unbounded record.
constexpr std::size_t MAXRECORD = std::size_t{1} << 20;

struct Controls {
  bool plus = false;  // SP in effect
  bool bz = false;    // BZ in effect
  int scale = 0;      // kP
};

struct Stop {
  enum Why { Done, NoField, Runaway, Handler };
  Why why = Done;
  std::size_t pos = 0;
};

template <class Handler>
Stop control(const Node& root, ItemWalk& list, Handler& handler) {
  Controls c;
  Cursor cursor(root);
  std::size_t pos = 0;
  for (;;) {
    const Node* n = cursor.next();
    if (n == nullptr) {
      if (cursor.runaway()) return {Stop::Runaway, pos};
      if (!list.more()) return {Stop::Done, pos};
      if (!cursor.reversionHasData()) return {Stop::NoField, pos};
      if (!handler.record()) return {Stop::Handler, pos};
      pos = 0;
      cursor.revert();
      continue;
    }
    const auto count = static_cast<std::size_t>(n->w);
    switch (n->op) {
      case Op::I:
      case Op::F:
      case Op::E:
      case Op::D:
      case Op::G:
      case Op::L:
      case Op::A:
        if (!list.more()) return {Stop::Done, pos};
        if (!handler.field(*n, list, c, pos)) return {Stop::Handler, pos};
        list.advance();
        break;
      case Op::Colon:
        if (!list.more()) return {Stop::Done, pos};
        break;
      case Op::Text:
        if (!handler.text(*n, pos)) return {Stop::Handler, pos};
        break;
      case Op::X:
      case Op::TR:
        pos = std::min(pos + count, MAXRECORD);
        break;
      case Op::T:
        pos = std::min(count - 1, MAXRECORD);
        break;
      case Op::TL:
        pos = pos > count ? pos - count : 0;
        break;
      case Op::Slash:
        if (!handler.record()) return {Stop::Handler, pos};
        pos = 0;
        break;
      case Op::S:
      case Op::SS:
        c.plus = false;
        break;
      case Op::SP:
        c.plus = true;
        break;
      case Op::BN:
        c.bz = false;
        break;
      case Op::BZ:
        c.bz = true;
        break;
      case Op::P:
        c.scale = n->w;
        break;
      case Op::Group:
        break;
    }
  }
}

}  // namespace korvex::fmt
