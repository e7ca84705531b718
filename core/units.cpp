// The unit table and the console. See core/units.h for the contract.
//
// Choices made here:
// - Line files (the deck and the data units "fort.N") are opened when first
//   used and read line by line as records are asked for; the line number of
//   every record is kept, so input errors can name the line. A data unit stays open and positioned until the end of the
//   run, so the problems of a deck can read their matrices one after the other from the same file.
// - A unit that is not open swallows what is written to it (a stage run on
//   its own, without MAIN, writes nowhere); reading from a unit that has no
//   file gives an unreadable-input result naming the unit, never a crash.
// - The scratch units always exist; openUnits and closeUnits empty them.
// - The report and the punch file receive the bytes as they are (code page
//   437), one line end (LF) after every record. They are written through the
//   system's own calls with a buffer of our own, so that every failure is
//   seen with its reason (a stream library would hide it behind a flag).
#include "core/units.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <istream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <vector>

#include "core/results.h"
#include "core/run.h"
#include "core/workers.h"

namespace korvex {

namespace {

// Code page 437, bytes 128 ... 255, as UTF-8.
const char* const CP437_UTF8[128] = {
    "\xC3\x87",     "\xC3\xBC",     "\xC3\xA9",     "\xC3\xA2",     "\xC3\xA4",     "\xC3\xA0",     "\xC3\xA5",
    "\xC3\xA7",     "\xC3\xAA",     "\xC3\xAB",     "\xC3\xA8",     "\xC3\xAF",     "\xC3\xAE",     "\xC3\xAC",
    "\xC3\x84",     "\xC3\x85",     "\xC3\x89",     "\xC3\xA6",     "\xC3\x86",     "\xC3\xB4",     "\xC3\xB6",
    "\xC3\xB2",     "\xC3\xBB",     "\xC3\xB9",     "\xC3\xBF",     "\xC3\x96",     "\xC3\x9C",     "\xC2\xA2",
    "\xC2\xA3",     "\xC2\xA5",     "\xE2\x82\xA7", "\xC6\x92",     "\xC3\xA1",     "\xC3\xAD",     "\xC3\xB3",
    "\xC3\xBA",     "\xC3\xB1",     "\xC3\x91",     "\xC2\xAA",     "\xC2\xBA",     "\xC2\xBF",     "\xE2\x8C\x90",
    "\xC2\xAC",     "\xC2\xBD",     "\xC2\xBC",     "\xC2\xA1",     "\xC2\xAB",     "\xC2\xBB",     "\xE2\x96\x91",
    "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B",
    "\xE2\x94\x90", "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC",
    "\xE2\x95\x9E", "\xE2\x95\x9F", "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0",
    "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7", "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99",
    "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB", "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C",
    "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80", "\xCE\xB1",     "\xC3\x9F",
    "\xCE\x93",     "\xCF\x80",     "\xCE\xA3",     "\xCF\x83",     "\xC2\xB5",     "\xCF\x84",     "\xCE\xA6",
    "\xCE\x98",     "\xCE\xA9",     "\xCE\xB4",     "\xE2\x88\x9E", "\xCF\x86",     "\xCE\xB5",     "\xE2\x88\xA9",
    "\xE2\x89\xA1", "\xC2\xB1",     "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7",
    "\xE2\x89\x88", "\xC2\xB0",     "\xE2\x88\x99", "\xC2\xB7",     "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2",
    "\xE2\x96\xA0", "\xC2\xA0",
};

}  // namespace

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

namespace {

class StreamConsole final : public Console {
 public:
  StreamConsole(std::istream& in, std::ostream& out, bool terminal, ScreenEncoding encoding)
      : in_(in), out_(out), terminal_(terminal), utf8_(encoding == ScreenEncoding::utf8) {}
  void writeLine(std::string_view cp437) override {
    if (utf8_) {
      out_ << toUtf8(cp437);
    } else {
      out_.write(cp437.data(), static_cast<std::streamsize>(cp437.size()));
    }
    out_.put('\n');
    // A person watches a terminal: each line shows as it is written.
    if (terminal_) out_.flush();
  }
  // A line longer than any file name can be (a reply from an endless
  // input) is taken only to one character past LONGEST_LINE, so it can name
  // no file and costs bounded memory; the rest stays unread.
  bool readLine(std::string& line) override {
    out_.flush();
    line.clear();
    bool any = false;
    for (char c; line.size() <= static_cast<size_t>(LONGEST_LINE) && in_.get(c);) {
      any = true;
      if (c == '\n') break;
      line.push_back(c);
    }
    if (!any) return false;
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
  bool utf8_;
};

enum class LineEnd { Ok, TooLong, ReadError };
constexpr size_t kMaxLineLength = LONGEST_LINE;

// The bytes of a file read through the system's own calls, so that a read
// the system refuses (a damaged medium) is told from the end of the file and
// keeps its reason; a stream library reports both as the end.
class FileReader final : public std::streambuf {
 public:
  explicit FileReader(int fd) : fd_(fd) {}
  // The bytes of a file of the memory folder, as they are when it is opened
  // (a copy: the folder's file may be written while it is read).
  explicit FileReader(std::string bytes) : fd_(-1), bytes_(std::move(bytes)) {
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }
  ~FileReader() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  int error() const { return error_; }
  // The bytes read but not yet taken, and taking n of them: lines are cut
  // from the buffer a run of bytes at a time instead of byte by byte.
  std::string_view pending() const { return {gptr(), static_cast<size_t>(egptr() - gptr())}; }
  void take(size_t n) { gbump(static_cast<int>(n)); }

 protected:
  int_type underflow() override {
    while (fd_ >= 0 && error_ == 0) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n > 0) {
        setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
        return traits_type::to_int_type(buffer_[0]);
      }
      if (n == 0) break;
      if (errno != EINTR) error_ = errno;
    }
    return traits_type::eof();
  }

 private:
  int fd_;  // -1 for bytes in memory
  int error_ = 0;  // errno of the first failed read
  std::string bytes_;
  // Left uninitialised: only the bytes a read returned are ever looked at,
  // and clearing 64 KiB that a short deck never fills cost a sixth of the
  // instructions and a fifth of the page faults of a run of an END card.
  std::array<char, 1 << 16> buffer_;
};

// A text file read as line records from its start, one line at a time, so
// that a file without an end (a device, an endless line) costs no more than
// one line of memory. One line is read ahead: the last line of the file may
// carry a DOS end-of-file mark, which is dropped.
struct LineFile {
  bool open = false;
  std::string name;
  std::unique_ptr<FileReader> file;  // the bytes when the unit owns its file or a file of the memory folder
  std::streambuf* in = nullptr;
  bool haveAhead = false;
  std::string ahead;
  LineEnd aheadEnd = LineEnd::Ok;
  size_t pos = 0;                // records consumed = line number of the last one consumed
  LineEnd failed = LineEnd::Ok;  // why the records stopped early, if they did
  std::string openFailure;       // the system's reason when the file could not be opened
};

struct WriteFile {
  std::string name;
  int fd = -1;
  std::string* memory = nullptr;  // the text of a file of the memory folder
  std::string buffer;
  int error = 0;      // errno of the first failed write, flush or close
  bool utf8 = false;  // records translated from code page 437
};

struct Scratch {
  std::vector<std::vector<float>> records;
  size_t pos = 0;
  std::uint64_t version = 0;  // the number of the write that last changed it
};

}  // namespace

struct UnitTable {
  Console* console = nullptr;
  LineFile deck;
  WriteFile report;
  WriteFile punch;
  // The plot-data file taken by reservePlotData: whether the run created it
  // and whether a solution has been written to it.
  WriteFile plotData;
  bool plotDataCreated = false;
  bool plotDataWritten = false;
  bool lockedElsewhere = false;  // the last failed open met another run's lock
  std::map<int, LineFile> data;  // data-input units, "fort.N"
  Scratch scratch[3];
  std::string consoleName = "CONSOLE";
  std::string noName;
  std::string dataNames;  // holds the name of the last data unit asked for
  // Counts every write to a scratch unit of the run, so that a version is
  // never given twice.
  std::uint64_t scratchWrites = 0;
  // The files of a run whose files live in memory, by name: the deck and
  // data files put there by the caller, and what the run writes.
  std::map<std::string, std::string, std::less<>> memoryFolder;
  // Other files the run reads (the labels file), by name, with the words
  // that name them in a refusal ("THE LABELS FILE").
  std::vector<std::pair<std::string, std::string>> inputs;
  bool interrupted = false;  // the run has begun to end on a signal
};

UnitTable* newUnitTable() { return new UnitTable; }
void UnitTableDeleter::operator()(UnitTable* table) const { delete table; }

namespace {

UnitTable& unitTable() { return *currentRun().units; }
#define UT (unitTable())

bool inMemory() { return currentRun().settings.filesInMemory; }

bool isOpen(const WriteFile& w) { return w.fd >= 0 || w.memory != nullptr; }

// One raw line of the stream: LF, CR LF and CR alone all end a line, and a
// last line without a line end counts. False at the end of the file. A read
// the system refuses ends the records like a line that is too long, so that
// what was read of the line is not taken for a whole one.
// One line of a file the unit owns, the same bytes and outcome as
// rawLine, with the bytes up to the line end appended at once.
bool fileLine(FileReader& file, std::string& line, LineEnd& why) {
  using traits = std::char_traits<char>;
  bool any = false;
  for (;;) {
    if (traits::eq_int_type(file.sgetc(), traits::eof())) {
      if (file.error() != 0) {
        why = LineEnd::ReadError;
        return true;
      }
      return any;
    }
    any = true;
    const std::string_view bytes = file.pending();
    // The first line end of either kind; '\r' is looked for only before the
    // first '\n', so that a line costs its own length, not the buffer's.
    size_t k = bytes.find('\n');
    if (const size_t r = bytes.substr(0, std::min(k, bytes.size())).find('\r'); r != std::string_view::npos) k = r;
    const size_t content = std::min(k, bytes.size());
    const size_t room = kMaxLineLength - line.size();
    if (content > room) {
      line.append(bytes.data(), room);
      file.take(room + 1);  // the byte that does not fit is consumed, as one at a time would
      why = LineEnd::TooLong;
      return true;
    }
    line.append(bytes.data(), content);
    file.take(content);
    if (k == std::string_view::npos) continue;
    file.take(1);
    if (bytes[k] == '\r' && traits::eq_int_type(file.sgetc(), '\n')) file.sbumpc();
    return true;
  }
}

bool rawLine(std::streambuf* sb, FileReader* reader, std::string& line, LineEnd& why) {
  line.clear();
  why = LineEnd::Ok;
  if (reader != nullptr && sb == reader) return fileLine(*reader, line, why);
  using traits = std::char_traits<char>;
  bool any = false;
  for (;;) {
    const traits::int_type c = sb->sbumpc();
    if (traits::eq_int_type(c, traits::eof())) {
      if (reader != nullptr && reader->error() != 0) {
        why = LineEnd::ReadError;
        return true;
      }
      return any;
    }
    any = true;
    if (c == '\n') return true;
    if (c == '\r') {
      if (traits::eq_int_type(sb->sgetc(), '\n')) sb->sbumpc();
      return true;
    }
    if (line.size() >= kMaxLineLength) {
      why = LineEnd::TooLong;
      return true;
    }
    line.push_back(traits::to_char_type(c));
  }
}

void readAhead(LineFile& f) { f.haveAhead = f.in != nullptr && rawLine(f.in, f.file.get(), f.ahead, f.aheadEnd); }

// The next record of a line file, or false at its end (or at a line that is
// too long or cannot be read, which stops the records for good and is
// remembered in `failed`).
bool nextLine(LineFile& f, std::string& record) {
  if (!f.haveAhead || f.failed != LineEnd::Ok) return false;
  if (f.aheadEnd != LineEnd::Ok) {
    f.failed = f.aheadEnd;
    ++f.pos;
    return false;
  }
  record.swap(f.ahead);
  readAhead(f);
  if (!f.haveAhead && !record.empty() && record.back() == '\x1A') {
    record.pop_back();
    if (record.empty()) return false;
  }
  ++f.pos;
  return true;
}

// A name with a NUL byte would reach the system cut at that byte, that is
// as the name of another file.
bool usableName(const std::string& name) { return !name.empty() && name.find('\0') == std::string::npos; }

bool isDirectory(const std::string& name) {
  if (inMemory()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(name, ec);
}

// A name open() may be given: false, with errno set to the reason, for an
// empty name, one with a NUL byte, or a directory.
bool openableName(const std::string& name) {
  if (!usableName(name)) {
    errno = name.empty() ? ENOENT : EINVAL;
    return false;
  }
  if (isDirectory(name)) {
    errno = EISDIR;
    return false;
  }
  return true;
}

// Line records from a stream that stays valid while the unit is open.
void attachLines(const std::string& name, std::streambuf* in, std::unique_ptr<FileReader> file, LineFile& f) {
  f = LineFile{};
  f.name = name;
  f.file = std::move(file);
  f.in = in;
  f.open = true;
  readAhead(f);
}

bool openLines(const std::string& name, LineFile& f) {
  f = LineFile{};
  f.name = name;
  if (!openableName(name)) {
    f.openFailure = systemReason();
    return false;
  }
  if (inMemory()) {
    const auto it = UT.memoryFolder.find(name);
    if (it == UT.memoryFolder.end()) return false;
    auto bytes = std::make_unique<FileReader>(it->second);
    std::streambuf* in = bytes.get();
    attachLines(name, in, std::move(bytes), f);
    return true;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    f.openFailure = systemReason();
    return false;
  }
  auto file = std::make_unique<FileReader>(fd);
  std::streambuf* in = file.get();
  attachLines(name, in, std::move(file), f);
  return true;
}

// Opens `name` for writing without emptying it and, when it is a regular
// file, takes the run's exclusive lock on it; -1 when it cannot be opened
// (errno says why) or another run holds the lock (UT.lockedElsewhere).
// `created`: this open made the file.
int openLocked(const std::string& name, bool& created) {
  UT.lockedElsewhere = false;
  created = false;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    created = true;
  } else if (errno == EEXIST) {
    fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    // A dangling symbolic link: its target is created, as any open would.
    if (fd < 0 && errno == ENOENT) fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const int why = errno;
      ::close(fd);
      UT.lockedElsewhere = why == EWOULDBLOCK;
      errno = why;
      return -1;
    }
  }
  return fd;
}

// Empties a regular file opened by openLocked (a device or a FIFO has
// nothing to empty); false, with errno, when the system refuses.
bool emptyFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
}

bool isScratch(int unit) { return unit == SCRATCH11 || unit == SCRATCH12 || unit == SCRATCH13; }
bool isDataUnit(int unit) { return unit > REPORT && !isScratch(unit); }

Scratch& scratchUnit(int unit) {
  if (!isScratch(unit)) {
    const std::string reason = "A SCRATCH RECORD WAS ASKED OF A UNIT THAT IS NOT A SCRATCH UNIT.";
    fatalError("COMPUTATIONS TERMINATED.", std::span<const std::string>(&reason, 1));
  }
  return UT.scratch[unit - SCRATCH11];
}

WriteFile* writeFile(int unit) {
  if (unit == REPORT) return &UT.report;
  if (unit == PUNCH) return &UT.punch;
  return nullptr;
}

std::string systemReason(int error) {
  std::string reason = std::strerror(error);
  for (char& c : reason) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return reason;
}

// Writes out what the file holds in its buffer; false (with the reason kept)
// when the system refuses. A file that has failed once takes nothing more.
bool drain(WriteFile& w) {
  if (w.memory != nullptr) {
    w.memory->append(w.buffer);
    w.buffer.clear();
    return true;
  }
  size_t done = 0;
  while (done < w.buffer.size() && w.error == 0) {
    const ssize_t n = ::write(w.fd, w.buffer.data() + done, w.buffer.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      w.error = errno;
    } else if (n == 0) {
      w.error = EIO;
    }
  }
  w.buffer.clear();
  return w.error == 0;
}

bool closeFile(WriteFile& w) {
  if (w.memory != nullptr) {
    drain(w);
    w.memory = nullptr;
    return true;
  }
  if (w.fd < 0) return w.error == 0;
  drain(w);
  if (::close(w.fd) != 0 && w.error == 0 && errno != EINTR) w.error = errno;
  w.fd = -1;
  return w.error == 0;
}

[[noreturn]] void writeFailure(WriteFile& w);

constexpr size_t kWriteBuffer = 1 << 16;

void putRecord(int unit, std::string_view rec);

// The end of an interrupted run: the report (and the screen) say so, the
// files are written out as they stand when the run's units close, and the
// status is 128 + the signal, as a shell gives a program the signal ended.
[[noreturn]] void interruptRun(int signal) {
  UT.interrupted = true;
  const char* name = signal == SIGINT    ? "SIGINT"
                     : signal == SIGTERM ? "SIGTERM"
                     : signal == SIGHUP  ? "SIGHUP"
                                         : "A SIGNAL";
  const std::string line =
      " KORVEX FATAL ERROR:  THE RUN WAS INTERRUPTED (" + std::string(name) + "); THE REPORT ENDS HERE, INCOMPLETE.";
  putRecord(REPORT, "");
  putRecord(REPORT, line);
  putRecord(CONSOLE, "");
  putRecord(CONSOLE, line);
  stopRun(128 + signal);
}

void putRecord(int unit, std::string_view rec) {
  if (const volatile std::sig_atomic_t* flag = currentRun().settings.interrupt;
      flag != nullptr && *flag != 0 && !UT.interrupted)
    interruptRun(*flag);
  if (unit == CONSOLE) {
    if (UT.console != nullptr) UT.console->writeLine(rec);
    return;
  }
  if (unit == REPORT) RESULTS.reportRecord(rec);
  WriteFile* w = writeFile(unit);
  if (w == nullptr || !isOpen(*w)) return;
  if (w->utf8) {
    w->buffer.append(toUtf8(rec));
  } else {
    w->buffer.append(rec);
  }
  w->buffer.push_back('\n');
  if (w->buffer.size() >= kWriteBuffer && !drain(*w)) writeFailure(*w);
}

// A file that the system refused to write is closed at once (so that the
// message does not try it again) and ends the run: the message goes to the
// report when that is still sound, and to the screen.
void writeFailure(WriteFile& w) {
  closeFile(w);
  const std::string reasons[] = {"THE FILE " + w.name + " CANNOT BE WRITTEN: " + systemReason(w.error) + ".",
                                 "ITS CONTENTS ARE INCOMPLETE."};
  fatalError("COMPUTATIONS TERMINATED.", reasons);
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
    const std::string name = "fort." + std::to_string(unit);
    LineFile f;
    f.name = name;
    // The run's own output under the name of a data file holds no data: it
    // is what the run has written so far.
    const bool output = sameFile(name, UT.report.name) || sameFile(name, UT.punch.name);
    if (!output) openLines(name, f);
    it = UT.data.emplace(unit, std::move(f)).first;
  }
  if (it->second.open) return &it->second;
  const WriteFile* out = sameFile(it->second.name, UT.report.name)  ? &UT.report
                         : sameFile(it->second.name, UT.punch.name) ? &UT.punch
                                                                    : nullptr;
  r.message = out == nullptr ? "THE DATA FILE CANNOT BE OPENED: " + it->second.openFailure + "."
                             : "THE DATA FILE IS THE " + std::string(out == &UT.report ? "OUTPUT" : "PUNCH") +
                                   " FILE " + out->name + " OF THIS RUN; IT HOLDS NO DATA.";
  return nullptr;
}

struct LineSource final : fmt::RecordSource {
  LineFile& f;
  explicit LineSource(LineFile& file) : f(file) {}
  bool next(std::string& record) override { return nextLine(f, record); }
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
  const std::vector<std::string> rec = fmt::write(constantFormat("(I11)"), items);
  const std::string s = rec.empty() ? std::string() : rec.front();
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::unique_ptr<Console> makeConsole(std::istream& in, std::ostream& out, bool terminal, ScreenEncoding encoding) {
  return std::make_unique<StreamConsole>(in, out, terminal, encoding);
}

void openUnits(Console& console) {
  closeUnits();
  UT.console = &console;
}

void flushUnits() {
  for (WriteFile* w : {&UT.report, &UT.punch}) {
    if (isOpen(*w) && !drain(*w)) writeFailure(*w);
  }
}

bool closeUnits() {
  bool written = true;
  // A plot-data file that the run made and never wrote goes again (the
  // lock is still held, so no other run is using it).
  if (UT.plotData.fd >= 0 && UT.plotDataCreated && !UT.plotDataWritten) ::unlink(UT.plotData.name.c_str());
  UT.plotDataCreated = UT.plotDataWritten = false;
  for (WriteFile* w : {&UT.report, &UT.punch, &UT.plotData}) {
    const bool wasOpen = isOpen(*w);
    if (!closeFile(*w) && wasOpen) {
      written = false;
      putRecord(CONSOLE, "");
      putRecord(CONSOLE, " KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.");
      putRecord(CONSOLE, "        THE FILE " + w->name + " CANNOT BE WRITTEN: " + systemReason(w->error) + ".");
    }
    *w = WriteFile{};
  }
  UT.deck = LineFile{};
  UT.data.clear();
  for (Scratch& s : UT.scratch) s = Scratch{};
  UT.console = nullptr;
  return written;
}

bool fileExists(const std::string& name) {
  if (inMemory()) return usableName(name) && UT.memoryFolder.contains(name);
  std::error_code ec;
  return usableName(name) && std::filesystem::exists(name, ec);
}

bool openDeck(const std::string& name) { return openLines(name, UT.deck); }

bool openDeck(const std::string& name, std::istream& in) {
  if (in.bad()) return false;
  attachLines(name, in.rdbuf(), nullptr, UT.deck);
  return true;
}

void setReportUtf8(bool on) { UT.report.utf8 = on; }

bool openWrite(int unit, const std::string& name) {
  WriteFile* w = writeFile(unit);
  if (w == nullptr) return false;
  closeFile(*w);
  *w = WriteFile{};
  w->name = name;
  if (!openableName(name)) return false;
  if (inMemory()) {
    w->memory = &UT.memoryFolder[name];
    w->memory->clear();
    return true;
  }
  UT.lockedElsewhere = false;
  if (unit != PUNCH) {
    w->fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return w->fd >= 0;
  }
  bool created = false;
  w->fd = openLocked(name, created);
  if (w->fd >= 0 && !emptyFile(w->fd)) {
    const int why = errno;
    ::close(w->fd);
    w->fd = -1;
    errno = why;
  }
  return w->fd >= 0;
}

bool lockedElsewhere() { return UT.lockedElsewhere; }

bool reservePlotData(const std::string& name) {
  UT.lockedElsewhere = false;
  if (inMemory()) return true;
  closeFile(UT.plotData);
  UT.plotData = WriteFile{};
  UT.plotDataCreated = UT.plotDataWritten = false;
  if (!openableName(name)) return false;
  UT.plotData.name = name;
  UT.plotData.fd = openLocked(name, UT.plotDataCreated);
  return UT.plotData.fd >= 0;
}

bool isOpen(int unit) {
  if (unit == CONSOLE) return UT.console != nullptr;
  if (unit == DECK) return UT.deck.open;
  if (isScratch(unit)) return true;
  if (WriteFile* w = writeFile(unit)) return isOpen(*w);
  const auto it = UT.data.find(unit);
  return it != UT.data.end() && it->second.open;
}

std::string systemReason() { return std::strerror(errno); }

bool sameFile(const std::string& a, const std::string& b) {
  if (inMemory()) return a == b && UT.memoryFolder.contains(a);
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
    fatalError("COMPUTATIONS TERMINATED.", reasons);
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

// The outcome of the format layer's read in r.
void takeOutcome(IoResult& r, const fmt::ReadResult& rr) {
  r.status = rr.status;
  r.firstCol = rr.firstCol;
  r.lastCol = rr.lastCol;
  r.field = rr.field;
  r.message = rr.message;
}

// The result of a read from the file as readRecords gives it, the line
// being the file's position after the read.
IoResult resultOf(const LineFile& f, fmt::ReadResult rr, size_t line, bool fileFailuresApply) {
  IoResult r;
  r.file = f.name;
  r.line = static_cast<int>(line);
  if (fileFailuresApply && f.failed == LineEnd::TooLong) {
    rr = fmt::ReadResult{};
    rr.status = fmt::ReadResult::Bad;
    rr.message = "THE LINE IS LONGER THAN " + numberText(LONGEST_LINE) + " CHARACTERS; IT IS NOT READ.";
  } else if (fileFailuresApply && f.failed == LineEnd::ReadError) {
    rr = fmt::ReadResult{};
    rr.status = fmt::ReadResult::Bad;
    rr.message = "THE FILE CANNOT BE READ: " + systemReason(f.file->error()) + ".";
  }
  takeOutcome(r, rr);
  return r;
}

}  // namespace

IoResult readRecords(int unit, const fmt::Format& f, std::span<const fmt::Item> items) {
  if (unit == CONSOLE) {
    IoResult r;
    r.file = unitFileName(unit);
    ConsoleSource src;
    takeOutcome(r, readGuarded(f, src, items));
    return r;
  }
  IoResult r;
  LineFile* lf = readFile(unit, r);
  if (lf == nullptr) {
    r.status = fmt::ReadResult::Bad;
    r.file = unitFileName(unit);
    return r;
  }
  LineSource src(*lf);
  const fmt::ReadResult rr = readGuarded(f, src, items);
  return resultOf(*lf, rr, lf->pos, true);
}

namespace {

// Blank records without end: what one read takes of a file whose records
// are all there.
struct BlankRecords final : fmt::RecordSource {
  bool next(std::string& record) override {
    record.clear();
    return true;
  }
};

// Records taken from a file beforehand, their texts one after another in
// one string (one allocation for them all).
struct Taken {
  std::string text;
  std::vector<size_t> ends;  // the end of each record in text
  size_t size() const { return ends.size(); }
  void add(const std::string& record) {
    text += record;
    ends.push_back(text.size());
  }
  void copy(size_t r, std::string& record) const {
    const size_t from = r == 0 ? 0 : ends[r - 1];
    record.assign(text, from, ends[r] - from);
  }
};

// The records first ... last - 1 of those taken: the records of one read.
struct TakenRecords final : fmt::RecordSource {
  const Taken& taken;
  size_t at, end;
  TakenRecords(const Taken& t, size_t first, size_t last) : taken(t), at(first), end(last) {}
  bool next(std::string& record) override {
    if (at == end) return false;
    taken.copy(at++, record);
    return true;
  }
};

// The records taken beforehand from `at` on, then the file's own: the
// records the reads would have had one after another.
struct TakenThenFile final : fmt::RecordSource {
  const Taken& taken;
  size_t at;
  LineFile& file;
  bool reachedFile = false;
  TakenThenFile(const Taken& t, size_t from, LineFile& f) : taken(t), at(from), file(f) {}
  bool next(std::string& record) override {
    if (at < taken.size()) {
      taken.copy(at++, record);
      return true;
    }
    reachedFile = true;
    return nextLine(file, record);
  }
};

// Whether the next record can be taken without ending the file's records:
// a record that is there and whole.
bool recordAhead(const LineFile& f) { return f.haveAhead && f.failed == LineEnd::Ok && f.aheadEnd == LineEnd::Ok; }

}  // namespace

int recordsPerRead(const fmt::Format& f, int values) {
  if (values <= 0) return 0;
  std::vector<float> v(static_cast<size_t>(values));
  const fmt::Item it = fmt::item(std::span<float>(v));
  BlankRecords blank;
  const fmt::ReadResult rr = readGuarded(f, blank, std::span<const fmt::Item>(&it, 1));
  return rr.status == fmt::ReadResult::Ok ? rr.records : 0;
}

std::vector<IoResult> readRowsAhead(int unit, const fmt::Format& f, std::span<const fmt::Item> reads,
                                    std::span<const int> records, Run& run) {
  std::vector<IoResult> results;
  IoResult noFile;
  LineFile* lf = unit == CONSOLE ? nullptr : readFile(unit, noFile);
  if (lf == nullptr) {
    for (const fmt::Item& it : reads) {
      results.push_back(readRecords(unit, f, std::span<const fmt::Item>(&it, 1)));
      if (!results.back().ok()) break;
    }
    return results;
  }
  // The records of every read, taken in order while they are there whole;
  // nothing that would end the records is taken (the read that meets it is
  // read again below and meets it as READ does).
  const size_t startLine = lf->pos;
  Taken lines;
  std::vector<size_t> first{0};
  bool whole = true;
  std::string line;
  for (size_t q = 0; q < reads.size() && whole; ++q) {
    for (int k = 0; k < records[q] && whole; ++k) {
      whole = recordAhead(*lf) && nextLine(*lf, line);
      if (whole) lines.add(line);
    }
    whole = whole && records[q] > 0;
    if (whole) first.push_back(lines.size());
  }
  const int complete = static_cast<int>(first.size()) - 1;
  std::vector<fmt::ReadResult> converted(static_cast<size_t>(complete));
  double values = 0.0;
  for (int q = 0; q < complete; ++q) values += reads[static_cast<size_t>(q)].n;
  const double workPerRead = complete > 0 ? 40.0 * values / complete : 0.0;
  splitLoop(run, 0, complete - 1, workPerRead, [&](int q0, int q1) {
    for (int q = q0; q <= q1; ++q) {
      TakenRecords src(lines, first[q], first[q + 1]);
      converted[q] = readGuarded(f, src, std::span<const fmt::Item>(&reads[q], 1));
    }
  });
  // In order: each read that took the records foretold is done; from the
  // first one that did not, every read is read again from its records on.
  size_t q = 0;
  for (; q < static_cast<size_t>(complete); ++q) {
    const fmt::ReadResult& rr = converted[q];
    if (rr.status != fmt::ReadResult::Ok || rr.records != records[q]) break;
    results.push_back(resultOf(*lf, rr, startLine + first[q + 1], false));
  }
  if (q == reads.size()) return results;
  TakenThenFile src(lines, first[q], *lf);
  for (; q < reads.size(); ++q) {
    const fmt::ReadResult rr = readGuarded(f, src, std::span<const fmt::Item>(&reads[q], 1));
    results.push_back(resultOf(*lf, rr, src.reachedFile ? lf->pos : startLine + src.at, src.reachedFile));
    if (!results.back().ok()) break;
  }
  return results;
}

void rewindUnit(int unit) { scratchUnit(unit).pos = 0; }

void writeRecord(int unit, std::span<const float> values) {
  Scratch& s = scratchUnit(unit);
  // A sequential file ends after the record just written.
  s.records.resize(s.pos);
  s.records.emplace_back(values.begin(), values.end());
  ++s.pos;
  s.version = ++UT.scratchWrites;
}

std::uint64_t scratchVersion(int unit) { return scratchUnit(unit).version; }

bool readRecord(int unit, std::span<float> values) {
  Scratch& s = scratchUnit(unit);
  if (s.pos >= s.records.size()) return false;
  const std::vector<float>& rec = s.records[s.pos];
  if (rec.size() < values.size()) {
    const std::string reason = "A SCRATCH RECORD IS SHORTER THAN THE LIST READ FROM IT.";
    fatalError("COMPUTATIONS TERMINATED.", std::span<const std::string>(&reason, 1));
  }
  std::copy(rec.begin(), rec.begin() + static_cast<std::ptrdiff_t>(values.size()), values.begin());
  ++s.pos;
  return true;
}

bool skipRecord(int unit) {
  Scratch& s = scratchUnit(unit);
  if (s.pos >= s.records.size()) return false;
  ++s.pos;
  return true;
}

void CLEAR() {
  if (UT.console != nullptr) UT.console->clear();
}

std::string readReply() {
  std::string reply;
  if (UT.console != nullptr && !UT.console->readLine(reply)) reply.clear();
  return reply;
}

std::string visibleText(std::string_view field) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : field) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      out += '<';
      out += kHex[b >> 4];
      out += kHex[b & 15];
      out += '>';
    } else {
      out += c;
    }
  }
  return out;
}

bool writeNewFile(const std::string& name, std::span<const std::string> records) {
  if (!openableName(name)) return false;
  WriteFile w;
  w.name = name;
  if (inMemory()) {
    std::string& text = UT.memoryFolder[name];
    text.clear();
    for (const std::string& r : records) {
      text.append(r);
      text.push_back('\n');
    }
    return true;
  }
  const bool reserved = UT.plotData.fd >= 0 && name == UT.plotData.name;
  WriteFile& target = reserved ? UT.plotData : w;
  if (!reserved) {
    w.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (w.fd < 0) return false;
  } else if (!emptyFile(target.fd)) {
    target.error = errno;
    writeFailure(target);
  }
  for (const std::string& r : records) {
    target.buffer.append(r);
    target.buffer.push_back('\n');
  }
  if (reserved) {
    UT.plotDataWritten = true;
    if (!drain(target)) writeFailure(target);
  } else if (!closeFile(w)) {
    writeFailure(w);
  }
  return true;
}

namespace {

// "fort.N" for a unit N that INDATA may name.
bool isDataFileName(const std::string& file) {
  if (file.size() < 6 || file.size() > 9 || file.compare(0, 5, "fort.") != 0) return false;
  for (std::size_t k = 5; k < file.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(file[k]))) return false;
  return isDataUnit(static_cast<int>(std::stol(file.substr(5))));
}

}  // namespace

void protectInput(const std::string& name, const std::string& what) { UT.inputs.emplace_back(name, what); }

std::string inputFileOf(const std::string& name) {
  for (const auto& [file, what] : UT.inputs)
    if (sameFile(name, file)) return what + " " + file;
  if (const std::string data = dataFileOf(name); !data.empty()) return "THE DATA FILE " + data;
  return "";
}

std::string dataFileOf(const std::string& name) {
  for (const auto& [unit, f] : UT.data)
    if (f.open && sameFile(name, f.name)) return f.name;
  if (inMemory()) {
    for (const auto& [file, text] : UT.memoryFolder)
      if (file == name && isDataFileName(file)) return file;
    return "";
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(".", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (isDataFileName(file) && sameFile(name, file)) return file;
  }
  return "";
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

void stopRun(int status) { throw RunEnded{status}; }

void fatalError(std::string_view headline, std::span<const std::string> reasons) {
  const Capture failed = RESULTS.fatal();
  std::vector<std::string> lines;
  lines.emplace_back();
  lines.push_back(" KORVEX FATAL ERROR:  " + std::string(headline));
  // A reason may hold a name the user gave, with any bytes in it.
  for (const std::string& r : reasons) lines.push_back("        " + visibleText(r));
  for (const std::string& l : lines) reportAndScreen("(A)", l);
  stopRun(1);
}

void inputError(const IoResult& r, std::string_view what) {
  const std::string file = r.file.empty() ? std::string("(NO FILE)") : r.file;
  std::vector<std::string> reasons;
  if (r.status == fmt::ReadResult::End) {
    reasons.push_back("CANNOT READ " + std::string(what) + ": FILE " + file + ", LINE " + numberText(r.line + 1) + ".");
    reasons.push_back(r.line == 0 ? std::string("THE FILE IS EMPTY.")
                                  : "THE FILE ENDS AFTER LINE " + numberText(r.line) + ".");
  } else if (r.firstCol > 0) {
    reasons.push_back("CANNOT READ " + std::string(what) + ": FILE " + file + ", LINE " + numberText(r.line) +
                      ", COLUMNS " + numberText(r.firstCol) + "-" + numberText(r.lastCol) + ".");
    std::string found = "FOUND '" + visibleText(r.field) + "'";
    if (!r.message.empty()) found += ": " + r.message;
    if (found.back() != '.') found += '.';
    reasons.push_back(found);
  } else {
    std::string where = "CANNOT READ " + std::string(what) + ": FILE " + file;
    if (r.line > 0) where += ", LINE " + numberText(r.line);
    reasons.push_back(where + ".");
    if (!r.message.empty()) reasons.push_back(r.message);
  }
  fatalError("COMPUTATIONS TERMINATED.", reasons);
}

}  // namespace korvex

namespace korvex {

void putMemoryFile(const std::string& name, std::string text) { UT.memoryFolder[name] = std::move(text); }

const std::string* memoryFile(const std::string& name) {
  const auto it = UT.memoryFolder.find(name);
  return it == UT.memoryFolder.end() ? nullptr : &it->second;
}

}  // namespace korvex
