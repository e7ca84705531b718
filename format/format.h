// The formatted-record layer: reads and writes text records by an
// edit-descriptor format (ANSI X3.9-1978 section 13), given as a program
// constant or as a format text read at run time. It knows nothing of units:
// writing produces records, reading consumes records from a source. The unit
// table (core/units.h) puts both on files and the console.
//
// Contract
// - Format::parse accepts the text of a format with its parentheses,
//   "(I5,2X,F8.3)"; blanks outside literals are insignificant, lower case is
//   accepted. A malformed format throws FormatError with the 1-based column of
//   the fault in the text; parsing never crashes.
// - FormatCache::get(text) parses a constant format once and keeps it for
//   as long as the cache lives (each run has its own).
// - write() formats the items and returns the records written (without line
//   ends). Format reversion, slashes and T/X positioning are as the standard
//   defines; a value that does not fit its field fills it with asterisks.
// - read() consumes records from the source as the format's slashes and
//   reversion require, and fills the items in order. A record shorter than
//   the format is padded with blanks for A fields; the padding is never
//   read as digits (under BZ, "5" in an I4 field reads 5). It reports the
//   end of the records or
//   an unreadable field; items after the failure are left as they were.
//   Messages of an unreadable field: "EXPECTED AN INTEGER", "EXPECTED A
//   REAL NUMBER", "EXPECTED T OR F", "INTEGER OUT OF RANGE", "REAL NUMBER
//   OUT OF RANGE", "I FIELD FOR A REAL NUMBER" (and the like for a
//   descriptor that does not fit its item), "TEXT IN AN INPUT FORMAT",
//   "FORMAT HAS NO FIELD FOR THE REMAINING ITEMS", "FORMAT REPEATS TOO
//   OFTEN WITHOUT A FIELD".
// - Descriptors that do not fit their item on output give a field of
//   asterisks; G takes integers as Iw and characters as Aw, L takes integers
//   (nonzero is true). The editing rules in detail: output_editors.h and
//   input_editors.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvex::fmt {

struct FormatError : std::runtime_error {
  std::string text;  // the format text
  int position = 0;  // 1-based column of the fault in text
  FormatError(const std::string& message, std::string formatText, int pos)
      : std::runtime_error(message), text(std::move(formatText)), position(pos) {}
};

class Format {
 public:
  static Format parse(std::string_view text);  // throws FormatError
  const std::string& text() const { return text_; }

  struct Node;  // the descriptor tree; defined by the implementation
  Format();
  ~Format();
  Format(Format&&) noexcept;
  Format& operator=(Format&&) noexcept;

 private:
  friend struct Engine;
  std::string text_;
  std::shared_ptr<const Node> root_;
};

// The parsed form of a format given as a program constant; parsed on first use.
// The constant formats of a run, parsed on first use. Hashed, since every
// formatted write of the program looks its format up; the map's nodes never
// move, so references stay valid while the cache lives.
class FormatCache {
 public:
  const Format& get(std::string_view text);  // throws FormatError

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Format, TextHash, std::equal_to<>> formats_;
};

// One item of an I/O list: n values of one kind, `stride` elements apart
// (an implied-DO list such as X(i,1), ..., X(i,n) of a column-major matrix).
enum class Kind : std::uint8_t { Int, Real, Double, Char };
struct Item {
  Kind kind = Kind::Int;
  void* p = nullptr;  // first value; for Char a std::string (its size is the length)
  int n = 1;
  int stride = 1;
};

std::vector<std::string> write(const Format& f, std::span<const Item> items);

struct RecordSource {
  virtual ~RecordSource() = default;
  // The next record, or false at the end of the records.
  virtual bool next(std::string& record) = 0;
};

struct ReadResult {
  enum Status { Ok = 0, End = -1, Bad = 1 };
  Status status = Ok;
  int records = 0;      // records consumed by this read (the failing one included)
  int assigned = 0;     // values assigned, counting each element of an array item
  int firstCol = 0;     // Bad: 1-based columns of the failing field in its record
  int lastCol = 0;      //   (they may reach past the end of a short record)
  std::string field;    // Bad: the field's text as found (the part inside the record)
  std::string message;  // Bad: what was expected, e.g. "EXPECTED AN INTEGER"
};

ReadResult read(const Format& f, RecordSource& source, std::span<const Item> items);

// A source over a list of records in memory.
struct VectorSource : RecordSource {
  const std::vector<std::string>* records;
  size_t pos = 0;
  explicit VectorSource(const std::vector<std::string>& r) : records(&r) {}
  bool next(std::string& record) override {
    if (pos >= records->size()) return false;
    record = (*records)[pos++];
    return true;
  }
};

}  // namespace korvex::fmt
