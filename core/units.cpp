// The unit table and the console. See run/UNITS.h for the contract.
//
// Choices made here:
// - Line files (the deck and the data units "fort.N") are read whole when
//   first used and then handed out record by record; the read position and
//   the line number of every record are kept, so input errors can name the
//   line. A data unit stays open and positioned until the end of the run, so
//   the problems of a deck can read their matrices one after the other from
//   the same file.
// - A unit that is not open swallows what is written to it (a stage run on
//   its own, without MAIN, writes nowhere); reading from a unit that has no
//   file gives an unreadable-input result naming the unit, never a crash.
// - The scratch units always exist; openUnits and closeUnits empty them.
// - The report and the punch file receive the bytes as they are (code page
//   437), one line end (LF) after every record.
#include "core/units.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <array>
#include <map>
#include <ostream>
#include <system_error>
#include <vector>

namespace korvex {

namespace {

// Code page 437, bytes 128 ... 255, as UTF-8.
const char* const CP437_UTF8[128] = {
    "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0", "\xC3\xA5", "\xC3\xA7",
    "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84", "\xC3\x85",
    "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",
    "\xC3\xBF", "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA7", "\xC6\x92",
    "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",
    "\xC2\xBF", "\xE2\x8C\x90", "\xC2\xAC", "\xC2\xBD", "\xC2\xBC", "\xC2\xA1", "\xC2\xAB", "\xC2\xBB",
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99", "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",
    "\xCE\xB1", "\xC3\x9F", "\xCE\x93", "\xCF\x80", "\xCE\xA3", "\xCF\x83", "\xC2\xB5", "\xCF\x84",
    "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4", "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",
    "\xE2\x89\xA1", "\xC2\xB1", "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7", "\xE2\x89\x88",
    "\xC2\xB0", "\xE2\x88\x99", "\xC2\xB7", "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2", "\xE2\x96\xA0", "\xC2\xA0",
};

std::string toUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 128) {
      out.push_back(c);
    } else {
      out += CP437_UTF8[b - 128];
    }
  }
  return out;
}

class StreamConsole final : public Console {
 public:
  StreamConsole(std::istream& in, std::ostream& out, bool terminal)
      : in_(in), out_(out), terminal_(terminal) {}
  void writeLine(std::string_view cp437) override {
    if (terminal_) {
      out_ << toUtf8(cp437) << '\n';
      out_.flush();
    } else {
      out_.write(cp437.data(), static_cast<std::streamsize>(cp437.size()));
      out_.put('\n');
    }
  }
  bool readLine(std::string& line) override {
    out_.flush();
    line.clear();
    if (!std::getline(in_, line)) {
      line.clear();
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  void clear() override {
    // Normal attribute, erase the whole screen, cursor to the top left.
    if (terminal_) {
      out_ << "\x1b[0m\x1b[2J\x1b[H";
      out_.flush();
    }
  }

 private:
  std::istream& in_;
  std::ostream& out_;
  bool terminal_;
};

// A text file read as line records from its start.
struct LineFile {
  bool open = false;
  std::string name;
  std::vector<std::string> lines;
  size_t pos = 0;  // records consumed = line number of the last one consumed
};

struct WriteFile {
  std::string name;
  std::ofstream out;
  bool utf8 = false;  // records translated from code page 437
};

struct Scratch {
  std::vector<std::vector<float>> records;
  size_t pos = 0;
};

struct UnitTable {
  Console* console = nullptr;
  LineFile deck;
  WriteFile report;
  WriteFile punch;
  std::map<int, LineFile> data;  // data-input units, "fort.N"
  Scratch scratch[3];
  std::string consoleName = "CONSOLE";
  std::string noName;
  std::string dataNames;  // holds the name of the last data unit asked for
};

UnitTable UT;

// Splits a file into its lines: a CR before each line end is dropped, a last
// line without a line end counts, and a final DOS end-of-file mark (code 26)
// is dropped, alone on its line or at the end of the last line.
std::vector<std::string> splitLines(const std::string& all) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = all.size();
    std::string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = last ? all.size() : end + 1;
  }
  if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\x1A') {
    lines.back().pop_back();
    if (lines.back().empty()) lines.pop_back();
  }
  return lines;
}

bool isDirectory(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_directory(name, ec);
}

bool loadStream(const std::string& name, std::istream& in, LineFile& f) {
  f = LineFile{};
  f.name = name;
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  f.lines = splitLines(all);
  f.open = true;
  return true;
}

bool loadLines(const std::string& name, LineFile& f) {
  f = LineFile{};
  f.name = name;
  if (isDirectory(name)) return false;
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  return loadStream(name, in, f);
}

bool isScratch(int unit) { return unit == SCRATCH11 || unit == SCRATCH12 || unit == SCRATCH13; }
bool isDataUnit(int unit) { return unit > REPORT && !isScratch(unit); }

Scratch& scratchUnit(int unit) {
  if (!isScratch(unit)) {
    const std::string reason = "A SCRATCH RECORD WAS ASKED OF A UNIT THAT IS NOT A SCRATCH UNIT.";
    FATALERR("COMPUTATIONS TERMINATED.", std::span<const std::string>(&reason, 1));
  }
  return UT.scratch[unit - SCRATCH11];
}

WriteFile* writeFile(int unit) {
  if (unit == REPORT) return &UT.report;
  if (unit == PUNCH) return &UT.punch;
  return nullptr;
}

void putRecord(int unit, std::string_view rec) {
  if (unit == CONSOLE) {
    if (UT.console != nullptr) UT.console->writeLine(rec);
    return;
  }
  WriteFile* w = writeFile(unit);
  if (w == nullptr || !w->out.is_open()) return;
  if (w->utf8) {
    const std::string text = toUtf8(rec);
    w->out.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    w->out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
  }
  w->out.put('\n');
}

// The line file behind a readable unit, opening a data unit on first use;
// null (with the reason in r) when the unit has no file to read.
LineFile* readFile(int unit, IoResult& r) {
  if (unit == DECK) {
    if (UT.deck.open) return &UT.deck;
    r.message = "NO INPUT DECK IS OPEN.";
    return nullptr;
  }
  if (!isDataUnit(unit)) {
    r.message = "UNIT CANNOT BE READ: IT IS NOT AN INPUT UNIT.";
    return nullptr;
  }
  auto it = UT.data.find(unit);
  if (it == UT.data.end()) {
    LineFile f;
    loadLines("fort." + std::to_string(unit), f);
    it = UT.data.emplace(unit, std::move(f)).first;
  }
  if (it->second.open) return &it->second;
  r.message = "THE DATA FILE CANNOT BE OPENED.";
  return nullptr;
}

struct LineSource final : fmt::RecordSource {
  LineFile& f;
  explicit LineSource(LineFile& file) : f(file) {}
  bool next(std::string& record) override {
    if (f.pos >= f.lines.size()) return false;
    record = f.lines[f.pos++];
    return true;
  }
};

// The keyboard: the end of input reads as an empty line, so that a piped run
// never waits for more.
struct ConsoleSource final : fmt::RecordSource {
  bool next(std::string& record) override {
    record.clear();
    if (UT.console != nullptr && !UT.console->readLine(record)) record.clear();
    return true;
  }
};

}  // namespace

std::string numberText(int n) {
  const std::array<fmt::Item, 1> items{fmt::item(n)};
  const std::vector<std::string> rec = fmt::write(fmt::cached("(I11)"), items);
  const std::string s = rec.empty() ? std::string() : rec.front();
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::unique_ptr<Console> makeConsole(std::istream& in, std::ostream& out, bool terminal) {
  return std::make_unique<StreamConsole>(in, out, terminal);
}

void openUnits(Console& console) {
  closeUnits();
  UT.console = &console;
}

void closeUnits() {
  for (WriteFile* w : {&UT.report, &UT.punch}) {
    if (w->out.is_open()) {
      w->out.flush();
      w->out.close();
    }
    w->out.clear();
    w->name.clear();
    w->utf8 = false;
  }
  UT.deck = LineFile{};
  UT.data.clear();
  for (Scratch& s : UT.scratch) s = Scratch{};
  UT.console = nullptr;
}

bool fileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::exists(name, ec);
}

bool openDeck(const std::string& name) { return loadLines(name, UT.deck); }

bool openDeck(const std::string& name, std::istream& in) { return loadStream(name, in, UT.deck); }

void setReportUtf8(bool on) { UT.report.utf8 = on; }

bool openWrite(int unit, const std::string& name) {
  WriteFile* w = writeFile(unit);
  if (w == nullptr) return false;
  if (w->out.is_open()) w->out.close();
  w->out.clear();
  w->name = name;
  if (isDirectory(name)) return false;
  w->out.open(name, std::ios::binary | std::ios::out | std::ios::trunc);
  return w->out.is_open();
}

bool isOpen(int unit) {
  if (unit == CONSOLE) return UT.console != nullptr;
  if (unit == DECK) return UT.deck.open;
  if (isScratch(unit)) return true;
  if (WriteFile* w = writeFile(unit)) return w->out.is_open();
  const auto it = UT.data.find(unit);
  return it != UT.data.end() && it->second.open;
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

const std::string& unitFileName(int unit) {
  if (unit == CONSOLE) return UT.consoleName;
  if (unit == DECK) return UT.deck.name;
  if (WriteFile* w = writeFile(unit)) return w->name;
  const auto it = UT.data.find(unit);
  if (it != UT.data.end()) return it->second.name;
  if (isDataUnit(unit)) {
    UT.dataNames = "fort." + std::to_string(unit);
    return UT.dataNames;
  }
  return UT.noName;
}

void writeRecords(int unit, const fmt::Format& f, std::span<const fmt::Item> items) {
  std::vector<std::string> recs;
  try {
    recs = fmt::write(f, items);
  } catch (const fmt::FormatError& e) {
    const std::string reasons[] = {"THE OUTPUT FORMAT " + e.text + " CANNOT BE USED:",
                                   std::string(e.what()) + " (COLUMN " + numberText(e.position) + ")."};
    FATALERR("COMPUTATIONS TERMINATED.", reasons);
  }
  for (const std::string& r : recs) putRecord(unit, r);
}

namespace {

// One formatted read from the source. A format that the layer refuses while
// reading reads as a bad record whose message is the layer's reason, so that
// the caller reports it like any unreadable record.
fmt::ReadResult readGuarded(const fmt::Format& f, fmt::RecordSource& src, std::span<const fmt::Item> items) {
  fmt::ReadResult rr;
  try {
    rr = fmt::read(f, src, items);
  } catch (const fmt::FormatError& e) {
    rr.status = fmt::ReadResult::Bad;
    rr.message = e.what();
  }
  return rr;
}

}  // namespace

IoResult readRecords(int unit, const fmt::Format& f, std::span<const fmt::Item> items) {
  IoResult r;
  r.file = unitFileName(unit);
  fmt::ReadResult rr;
  if (unit == CONSOLE) {
    ConsoleSource src;
    rr = readGuarded(f, src, items);
  } else {
    LineFile* lf = readFile(unit, r);
    if (lf == nullptr) {
      r.status = fmt::ReadResult::Bad;
      r.file = unitFileName(unit);
      return r;
    }
    r.file = lf->name;
    LineSource src(*lf);
    rr = readGuarded(f, src, items);
    r.line = static_cast<int>(lf->pos);
  }
  r.status = rr.status;
  r.firstCol = rr.firstCol;
  r.lastCol = rr.lastCol;
  r.field = rr.field;
  r.message = rr.message;
  return r;
}

void REWIND(int unit) { scratchUnit(unit).pos = 0; }

void WRITEU(int unit, std::span<const float> values) {
  Scratch& s = scratchUnit(unit);
  // A sequential file ends after the record just written.
  s.records.resize(s.pos);
  s.records.emplace_back(values.begin(), values.end());
  ++s.pos;
}

bool READU(int unit, std::span<float> values) {
  Scratch& s = scratchUnit(unit);
  if (s.pos >= s.records.size()) return false;
  const std::vector<float>& rec = s.records[s.pos];
  if (rec.size() < values.size()) {
    const std::string reason = "A SCRATCH RECORD IS SHORTER THAN THE LIST READ FROM IT.";
    FATALERR("COMPUTATIONS TERMINATED.", std::span<const std::string>(&reason, 1));
  }
  std::copy(rec.begin(), rec.begin() + static_cast<std::ptrdiff_t>(values.size()), values.begin());
  ++s.pos;
  return true;
}

bool SKIPU(int unit) {
  Scratch& s = scratchUnit(unit);
  if (s.pos >= s.records.size()) return false;
  ++s.pos;
  return true;
}

void CLEAR() {
  if (UT.console != nullptr) UT.console->clear();
}

bool pausesAt(Pause kind) { return UT.console != nullptr && UT.console->waits(kind); }

void HITR() {
  if (!pausesAt(Pause::Hitr)) return;
  putRecord(CONSOLE, "");
  putRecord(CONSOLE, " Hit <RETURN>");
  std::string reply;
  if (UT.console != nullptr) UT.console->readLine(reply);
}

void PAGE(int unit) { putRecord(unit, "\f"); }

void STOPRUN(int status) { throw RunEnded{status}; }

void FATALERR(std::string_view headline, std::span<const std::string> reasons) {
  std::vector<std::string> lines;
  lines.emplace_back();
  lines.push_back(" KORVEX FATAL ERROR:  " + std::string(headline));
  for (const std::string& r : reasons) lines.push_back("        " + r);
  for (const int unit : {REPORT, CONSOLE}) {
    for (const std::string& l : lines) putRecord(unit, l);
  }
  STOPRUN(1);
}

void INPUTERR(const IoResult& r, std::string_view what) {
  const std::string file = r.file.empty() ? std::string("(NO FILE)") : r.file;
  std::vector<std::string> reasons;
  if (r.status == fmt::ReadResult::End) {
    reasons.push_back("CANNOT READ " + std::string(what) + ": FILE " + file + ", LINE " + numberText(r.line + 1) + ".");
    reasons.push_back(r.line == 0 ? std::string("THE FILE IS EMPTY.")
                                  : "THE FILE ENDS AFTER LINE " + numberText(r.line) + ".");
  } else if (r.firstCol > 0) {
    reasons.push_back("CANNOT READ " + std::string(what) + ": FILE " + file + ", LINE " + numberText(r.line) +
                      ", COLUMNS " + numberText(r.firstCol) + "-" + numberText(r.lastCol) + ".");
    std::string found = "FOUND '" + r.field + "'";
    if (!r.message.empty()) found += ": " + r.message;
    if (found.back() != '.') found += '.';
    reasons.push_back(found);
  } else {
    std::string where = "CANNOT READ " + std::string(what) + ": FILE " + file;
    if (r.line > 0) where += ", LINE " + numberText(r.line);
    reasons.push_back(where + ".");
    if (!r.message.empty()) reasons.push_back(r.message);
  }
  FATALERR("COMPUTATIONS TERMINATED.", reasons);
}

}  // namespace korvex
