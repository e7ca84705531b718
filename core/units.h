// The unit table: every file of the program is addressed by a fixed unit
// number, as the layouts and the data-input parameter INDATA name them.
//
//   1  input deck (line records ended by LF, CR LF or CR alone; a final
//      DOS end-of-file mark is dropped)        2  punch file "NPLT"
//   3  report (code page 437 bytes)           11, 12, 13  scratch units
//   CONSOLE  the screen and the keyboard      other N  data file "fort.N"
//
// Scratch units hold unformatted sequential records of reals in memory and
// can be rewound. The console writes its records in the screen encoding
// the caller chooses (UTF-8, or the code page 437 bytes as they are) and
// clears only a terminal; a read at the end of input gives an empty line, so a piped run
// never hangs. A console line is read whole up to one character past
// LONGEST_LINE (longer than any file name; the rest of an endless line stays
// unread). A file name holding a NUL byte names no file: it is never
// found, opened or created.
//
// A data unit N (any number other than 1, 2, 3, 11, 12, 13) is the file
// "fort.N" of the current directory, opened for reading on first use and
// kept open and positioned until the end of the run, so the problems of a
// deck can read their matrices one after the other from it. A missing file,
// or a read from a unit that is only written, gives an unreadable-input
// result naming the file. A unit that is not open swallows what is written.
// A data unit whose file is the report or the punch file of the run is not
// read: the result says so.
//
// Line files are read one line at a time. A line longer than LONGEST_LINE
// characters is not read: the read gives an unreadable-input result naming
// its line, and the file gives no more records, so an endless file (a
// device) ends the run at once instead of filling the memory. A read that
// the system refuses (a damaged medium) is not the end of the file: the read
// gives an unreadable-input result naming the file, its line and the
// system's reason, and the file gives no more records.
//
// Every write to the report and the punch file is checked, and so are the
// final flush and close: a write the system refuses ends the run with a
// fatal error that names the file and the system's reason (status 1).
//
// stopRun ends the run at once: MAIN closes the units and returns the status
// without writing " KORVEX END". fatalError and inputError do the same with
// status 1 after their message.
#pragma once

#include <cstdint>

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/run.h"
#include "format/format.h"
#include "format/items.h"

namespace korvex {

inline constexpr int DECK = 1;
inline constexpr int PUNCH = 2;
inline constexpr int REPORT = 3;
inline constexpr int SCRATCH11 = 11;
inline constexpr int SCRATCH12 = 12;
inline constexpr int SCRATCH13 = 13;
inline constexpr int CONSOLE = -1;
// The longest line, in characters, that a deck or data file may hold.
inline constexpr int LONGEST_LINE = 65536;

// --- The platform: console and the folder the run works in ---------------
// The two kinds of pause: HITR's (after warnings and after the iterations
// stop) and the one after each plot on the screen.
enum class Pause { Hitr, Plot };
struct Console {
  virtual ~Console() = default;
  virtual void writeLine(std::string_view cp437) = 0;  // one record, code page 437
  virtual bool readLine(std::string& line) = 0;        // false at end of input
  virtual void clear() = 0;                            // clear the 25 x 80 screen
  // Whether the run stops for RETURN at a pause of this kind (a run named
  // on the command line never does).
  virtual bool waits(Pause) const { return true; }
};
// The characters of the screen: the program's code page 437 bytes as they
// are, or translated to UTF-8 (for a reader whose locale is UTF-8).
enum class ScreenEncoding { cp437, utf8 };
// A console over streams, writing its records in `encoding`. On a terminal
// it clears with control codes; otherwise it writes no codes.
std::unique_ptr<Console> makeConsole(std::istream& in, std::ostream& out, bool terminal,
                                     ScreenEncoding encoding = ScreenEncoding::cp437);

// Installs the console of the run and empties the unit table (no file open).
void openUnits(Console& console);
// Writes out everything the report and the punch file hold so far; a write
// the system refuses ends the run as fatalError does, naming the file.
void flushUnits();
// Flushes and closes every unit (scratch units disappear). Safe to repeat.
// False when the report or the punch file could not be written completely;
// the screen then has a fatal error naming the file and the reason.
bool closeUnits();

bool fileExists(const std::string& name);
// Connects unit 1 to a deck file, unit 3 or 2 to a new file (replacing an
// existing one). Returns false when the file cannot be opened.
bool openDeck(const std::string& name);
// Connects unit 1 to a deck read whole from a stream (standard input), held
// under `name` for the messages and the file checks.
bool openDeck(const std::string& name, std::istream& in);
// Writes the report's records in UTF-8 instead of code page 437 from now
// until closeUnits.
void setReportUtf8(bool on);
// Connects an output unit to the file `name`, created or emptied; false
// when it cannot be (systemReason() then says why, or lockedElsewhere()).
//
// Concurrent runs in one folder: the punch file, when it is a regular file
// on disk, is opened without emptying it and locked (an advisory flock,
// exclusive, on the file itself) before it is emptied; when another run
// holds the lock the open fails, the file is left as that run writes it,
// and lockedElsewhere() is true. The lock goes with the file's closing.
bool openWrite(int unit, const std::string& name);
// Whether the open that just failed found the file locked by another run.
bool lockedElsewhere();
// Takes the plot-data file `name` for the run before any solution is
// written to it: opened (created when missing) and locked as the punch file
// is, but not emptied, so that whatever it holds stays until the first
// solution replaces it (writeNewFile). False when another run holds it
// (lockedElsewhere()) or it cannot be opened (writeNewFile then tries again
// and says why). A file that this call created and that the run never
// writes is removed when the units close. In memory: nothing to lock.
bool reservePlotData(const std::string& name);
// The system's reason (strerror of errno) for the open that just failed,
// for the messages that say a file cannot be created or opened; taken
// before anything else can change errno.
std::string systemReason();
bool isOpen(int unit);
// Whether two names are the same existing file (the report must never be the deck).
bool sameFile(const std::string& a, const std::string& b);
const std::string& unitFileName(int unit);
// Creates (or replaces) the file `name` with the records, one line end
// after each (through the file reservePlotData took, when it is that one). False, with nothing written, when it cannot
// be opened. A write or close the system refuses ends the run as fatalError does, naming the file and the system's
// reason.
bool writeNewFile(const std::string& name, std::span<const std::string> records);
// The data file of the run that `name` is, under any name: a data unit the
// deck has opened, or any existing "fort.N" of the current directory for a
// unit N that INDATA may name (a later problem may read it). Empty when
// `name` is none of them. Output files are checked against this before they
// are opened, so that no data file of the run is ever emptied.
std::string dataFileOf(const std::string& name);
// Registers another file the run reads (the labels file) under the words
// that name it in a refusal, e.g. "THE LABELS FILE"; no output is ever
// written over it.
void protectInput(const std::string& name, const std::string& what);
// The input file of the run that `name` is, as a refusal names it ("THE
// LABELS FILE names.txt", "THE DATA FILE fort.8"): a registered input or
// a data file (dataFileOf). Empty when `name` is none of them.
std::string inputFileOf(const std::string& name);

// The memory folder of a run whose files live in memory: a file put there
// before the run (the deck, a data file "fort.N") is read as if on disk, and
// every file the run writes (the report, NPLT, CPLOT.DAT) is kept there
// under its name. memoryFile gives null for a name the folder does not hold.
void putMemoryFile(const std::string& name, std::string text);
const std::string* memoryFile(const std::string& name);

// Code page 437 text (the program's characters) as UTF-8.
std::string toUtf8(std::string_view cp437);

// --- Formatted records ---------------------------------------------------
// A constant format of the program, parsed once per run.
inline const fmt::Format& constantFormat(std::string_view text) { return currentRun().formats.get(text); }

// Writes the records of one formatted WRITE to a unit (CONSOLE included).
void writeRecords(int unit, const fmt::Format& f, std::span<const fmt::Item> items);

struct IoResult {
  fmt::ReadResult::Status status = fmt::ReadResult::Ok;
  std::string file;  // file name of the unit
  int line = 0;      // line number of the failing (or last) record read
  int firstCol = 0, lastCol = 0;
  std::string field;    // the text of a bad field
  std::string message;  // what was expected
  bool ok() const { return status == fmt::ReadResult::Ok; }
};
IoResult readRecords(int unit, const fmt::Format& f, std::span<const fmt::Item> items);

// The number of records one read of `values` reals with format f takes from
// a file whose records are all there (the count does not depend on what the
// records hold), or 0 when it cannot be told.
int recordsPerRead(const fmt::Format& f, int values);

// The reads reads[0], reads[1], ... from `unit` with format f, one item
// each, with the results readRecords would give them one after another;
// stops after the first result that is not ok. records[q] foretells the
// records read q takes (recordsPerRead): the records of the reads are taken
// from the file in order and converted in the threads of `run` (called on
// the run's own thread, outside any split loop). From the first read that
// does not end as foretold (a bad field, a short file, a record too long to
// take) every read is read again from its records on as readRecords reads
// it, so the results and the file's position never depend on the threads.
std::vector<IoResult> readRowsAhead(int unit, const fmt::Format& f, std::span<const fmt::Item> reads,
                                    std::span<const int> records, Run& run);

template <class... T>
void WRITE(int unit, std::string_view format, const T&... xs) {
  const fmt::Item items[sizeof...(T) + 1] = {fmt::item(xs)..., fmt::Item{}};
  writeRecords(unit, constantFormat(format), std::span<const fmt::Item>(items, sizeof...(T)));
}
template <class... T>
void WRITE(int unit, const fmt::Format& format, const T&... xs) {
  const fmt::Item items[sizeof...(T) + 1] = {fmt::item(xs)..., fmt::Item{}};
  writeRecords(unit, format, std::span<const fmt::Item>(items, sizeof...(T)));
}
template <class... T>
IoResult READ(int unit, std::string_view format, T&&... xs) {
  const fmt::Item items[sizeof...(T) + 1] = {fmt::item(xs)..., fmt::Item{}};
  return readRecords(unit, constantFormat(format), std::span<const fmt::Item>(items, sizeof...(T)));
}
template <class... T>
IoResult READ(int unit, const fmt::Format& format, T&&... xs) {
  const fmt::Item items[sizeof...(T) + 1] = {fmt::item(xs)..., fmt::Item{}};
  return readRecords(unit, format, std::span<const fmt::Item>(items, sizeof...(T)));
}

// One line from the keyboard, whole however long; empty at the end of input.
std::string readReply();

// A message that goes first to the report and then, in the same layout, to
// the screen (warnings, fatal errors, notes of the analysis).
template <class... T>
void reportAndScreen(std::string_view format, const T&... xs) {
  WRITE(REPORT, format, xs...);
  WRITE(CONSOLE, format, xs...);
}

// The text of a field as a message shows it: bytes below 32 and 127 (control
// codes such as an escape) appear as <1B>, the rest as they are.
std::string visibleText(std::string_view field);

// --- Unformatted scratch records -----------------------------------------
void rewindUnit(int unit);
void writeRecord(int unit, std::span<const float> values);
// Reads the first values.size() values of the next record; false at the end.
bool readRecord(int unit, std::span<float> values);
// Passes over the next record; false at the end.
bool skipRecord(int unit);
// A number that changes whenever the unit is written (0 before the first
// write): equal numbers mean equal records.
std::uint64_t scratchVersion(int unit);

// --- Console and listing helpers -----------------------------------------
void CLEAR();               // clears the screen, cursor to the top left corner
void HITR();                // empty line, " Hit <RETURN>", then reads one line; nothing when the console does not wait
bool pausesAt(Pause kind);  // whether the console stops at a pause of this kind
void PAGE(int unit);        // one (A1) record holding a form feed

// An integer as message text without blanks: the format layer's I11
// conversion with its leading blanks removed.
std::string numberText(int n);

// --- Ending the run ------------------------------------------------------
// Raised by stopRun and caught only by MAIN, which closes every unit and
// returns the status.
struct RunEnded {
  int status;
};
[[noreturn]] void stopRun(int status);

// " KORVEX FATAL ERROR:  <headline>" and each reason line as (8X,A), to the
// report (when open) and then to the screen, the control bytes of the
// reasons made visible as visibleText shows them; ends the run with status 1.
[[noreturn]] void fatalError(std::string_view headline, std::span<const std::string> reasons);
// An unreadable or missing record: names the file, the line, what was being
// read (`what`, e.g. "PARAMETER CARD 2" or "MATRIX 3, ROW 5"), the columns of
// the field and what was found (its control bytes made visible); then ends
// the run as fatalError does.
[[noreturn]] void inputError(const IoResult& r, std::string_view what);

}  // namespace korvex
