// The descriptor tree of a parsed format and the iterator that walks it in
// the order format control takes, including format reversion. Internal to
// the formatted-record layer.
//
// Reversion (ANSI X3.9-1978, 13.3): when the final right parenthesis is
// reached and items remain, a new record starts and format control resumes
// at the group closed by the last right parenthesis before the final one,
// that is the last top-level group, with its repeat count; without such a
// group it resumes at the beginning of the format. Scale factor, sign and
// blank control are not reset by reversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/format.h"

namespace korvex::fmt {

enum class Op : std::uint8_t {
  Group,
  I,
  F,
  E,
  D,
  G,
  L,
  A,     // repeatable (data) edit descriptors
  Text,  // 'text' and nH text
  X,
  T,
  TL,
  TR,
  Slash,
  Colon,
  S,
  SP,
  SS,
  P,
  BN,
  BZ,
};

inline bool isData(Op op) { return op >= Op::I && op <= Op::A; }

struct Format::Node {
  Op op = Op::Group;
  int repeat = 1;          // repeat count of a data descriptor or group
  int w = 0;               // field width; X, T, TL, TR: the count; P: the scale factor
  int d = 0;               // decimals
  int m = -1;              // Iw.m: minimum digits; -1 when absent
  int e = 0;               // Ew.dEe, Gw.dEe: exponent digits; 0 when absent
  bool hasWidth = false;   // A without w takes the item's length
  int column = 0;          // 1-based column of the descriptor in the format text
  std::string text;        // Text
  std::vector<Node> kids;  // Group
  // Root only: where reversion resumes (index into kids, -1 for the start)
  // and whether the part reused by reversion holds a data descriptor.
  int revertIndex = -1;
  bool revertHasData = false;
};
using Node = Format::Node;

struct Engine {
  static const Node& root(const Format& f);
};

// Walks the tree as format control does. next() gives the descriptors one
// by one (a repeated data descriptor once per repetition) and nullptr at
// the final right parenthesis; revert() then positions at the reversion point.
//
// Nested repeat counts can ask for an astronomical number of steps without
// a data descriptor, "(999(999(999(999X))))": after IDLELIMIT such steps
// next() gives nullptr and runaway() is true, so that no format can hang
// the program. Real formats stay far below the limit.
class Cursor {
 public:
  static constexpr long IDLELIMIT = 1000000;
  explicit Cursor(const Node& root);
  const Node* next();
  void revert();
  bool reversionHasData() const { return root_->revertHasData; }
  bool runaway() const { return idle_ > IDLELIMIT; }

 private:
  struct Frame {
    const Node* group;
    std::size_t index;
    int left;  // passes of the group still to run, this one included
  };
  const Node* root_;
  std::vector<Frame> stack_;
  int repeatLeft_ = 0;  // repetitions of the current data descriptor still to give
  long idle_ = 0;       // steps since the last data descriptor given
};

// The values of an I/O list one after another: the elements of each item
// in turn, items of no elements passed over.
class ItemWalk {
 public:
  explicit ItemWalk(std::span<const Item> items) : items_(items) { skipEmpty(); }
  bool more() const { return item_ < items_.size(); }
  const Item& item() const { return items_[item_]; }
  template <class T>
  T& value() const {
    const Item& it = items_[item_];
    return static_cast<T*>(it.p)[static_cast<std::ptrdiff_t>(elem_) * it.stride];
  }
  void advance() {
    if (++elem_ >= items_[item_].n) {
      elem_ = 0;
      ++item_;
      skipEmpty();
    }
  }

 private:
  void skipEmpty() {
    while (item_ < items_.size() && items_[item_].n <= 0) ++item_;
  }
  std::span<const Item> items_;
  std::size_t item_ = 0;
  int elem_ = 0;
};

}  // namespace korvex::fmt
