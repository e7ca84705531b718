#include "session/results_json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

// Header-only: the library takes no link dependency on {fmt}.
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY 1
#endif
#include <fmt/format.h>

#include "core/codes.h"
#include "core/partitions.h"
#include "core/program.h"
#include "core/units.h"
#include "listing/plot_symbols.h"

namespace korvex {

using json = nlohmann::ordered_json;

namespace {

constexpr int kFormatVersion = 1;

// A value of the parameter block held in double precision: written as the
// float it holds when it is one (the defaults are), else as the double.
json parameterNumber(double x) {
  const float f = static_cast<float>(x);
  if (static_cast<double>(f) == x) return realNumber(f);
  if (!std::isfinite(x)) return nullptr;
  return x;
}

json realRow(const std::vector<float>& v) {
  json a = json::array();
  for (const float x : v) a.push_back(realNumber(x));
  return a;
}

json realTable(const Table& t) {
  json a = json::array();
  for (const auto& r : t) a.push_back(realRow(r));
  return a;
}

const char* dataShape(int NSIM) {
  if (symmetric(NSIM)) return "symmetric";
  if (!rectangular(NSIM)) return "asymmetric";
  return "rectangular";
}

const std::string* nameAt(const std::vector<std::string>& names, int i) {
  return i >= 0 && i < static_cast<int>(names.size()) && !names[static_cast<size_t>(i)].empty()
             ? &names[static_cast<size_t>(i)]
             : nullptr;
}

json parametersOf(const ProblemResults& p) {
  json params = json::object();
  for (const auto& [name, value] : p.parameters) {
    json e = json::object();
    const bool real = name == "CUT" || name == "EPSI" || name == "STMIN";
    e["value"] = real ? parameterNumber(value) : json(static_cast<int>(value));
    for (const ListedOption& o : p.listing) {
      if (o.name != name) continue;  // the last listing of a name holds
      e["description"] = toUtf8(o.description);
      e["listed"] = toUtf8(o.value);
      if (!o.label.empty()) e["label"] = toUtf8(o.label);
    }
    params[name] = e;
  }
  return params;
}

json historyOf(const std::vector<IterationStep>& h) {
  json a = json::array();
  for (const IterationStep& s : h) {
    json e = json::object();
    e["iteration"] = s.iteration;
    e["sstress"] = realNumber(s.sstress);
    if (s.improvement) e["improvement"] = realNumber(*s.improvement);
    a.push_back(e);
  }
  return a;
}

json partitionFit(const PartitionFit& f, bool withStress) {
  json e = json::object();
  if (f.matrix != 0) e["matrix"] = f.matrix;
  if (f.row != 0) e["row"] = f.row;
  if (withStress) e["stress"] = realNumber(f.stress);
  e["rsq"] = realNumber(f.rsq);
  return e;
}

// The measures over the cells `covers` names ("all" or "observed").
json fitOf(const FitMeasures& m, const char* covers) {
  json fit = json::object();
  if (m.overall) {
    fit["stress"] = realNumber(m.overall->stress);
    fit["rsq"] = realNumber(m.overall->rsq);
  }
  fit["covers"] = covers;
  auto list = [](const std::vector<PartitionFit>& v, bool withStress) {
    json a = json::array();
    for (const PartitionFit& f : v) a.push_back(partitionFit(f, withStress));
    return a;
  };
  if (!m.matrices.empty()) fit["matrices"] = list(m.matrices, true);
  if (!m.rows.empty()) fit["rows"] = list(m.rows, true);
  if (!m.rowAverages.empty()) fit["row_averages"] = list(m.rowAverages, false);
  return fit;
}

json generalizedOf(const GeneralizedSubject& g) {
  json e = json::object();
  e["subject"] = g.subject;
  e["initial_directions"] = realTable(g.initialDirections);
  e["initial_sstress"] = realNumber(g.initialSstress);
  json h = json::array();
  for (size_t k = 0; k < g.history.size(); ++k) {
    json s = json::object();
    s["sweep"] = g.history[k].iteration;
    s["change"] = realNumber(g.change[k]);
    s["sstress"] = realNumber(g.history[k].sstress);
    s["improvement"] = realNumber(g.history[k].improvement.value_or(0.0f));
    h.push_back(s);
  }
  e["history"] = h;
  e["stress"] = realNumber(g.stress);
  e["rsq"] = realNumber(g.rsq);
  e["weight_matrix"] = realTable(g.weightMatrix);
  e["principal_directions"] = realTable(g.principalDirections);
  e["personal_space"] = realTable(g.personalSpace);
  e["oblique_correlations"] = realTable(g.correlations);
  e["oblique_weights"] = realRow(g.obliqueWeights);
  e["oblique_space"] = realTable(g.obliqueSpace);
  return e;
}

// The text ",v,v..." of some cells, in storage that is written before it
// is read (a per-cell array is most of the document: its room is not
// cleared first).
struct CellText {
  const char* data = nullptr;
  size_t size = 0;
};

// Formats a block of cells into `room` and gives its text.
using CellBlock = std::function<CellText(char* room)>;

// The document's text, handed to a file descriptor in chunks (or kept whole
// when there is none), so that a large document never stands in memory.
// The text of the document's walk gathers in text(); blocks of cells are
// queued in between and, at the end (or after many blocks), formatted by
// the output's threads, each taking the next block in order: whichever
// thread finds the next block in order formatted hands it on, with the
// text before it, while the others format the blocks after it. A block's
// room is used again once its text has been handed on.
class Output {
 public:
  // threads: how many may format the blocks of cells (0: the machine's
  // cores): up to 64 through `pieces` when it is given (the run's own
  // threads), else at most 8, in threads of their own.
  Output(int fd, int threads, const RunPieces& pieces = {}, ResultsRooms* rooms = nullptr)
      : fd_(fd),
        threads_(std::clamp(threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()), 1,
                            pieces ? kMostThreads : 8)),
        pieces_(pieces),
        rooms_(rooms != nullptr ? *rooms : ownRooms_) {
    // Room for a chunk and the block that tops it up (a block of a chunk
    // or more is passed on as it is), so that it is not grown by copying.
    if (fd_ >= 0) emitted_.reserve(2 * kChunk);
  }
  std::string& text() { return text_; }
  int threads() const { return threads_; }
  // Queues a block after the text so far; `first`: the first block of its
  // array (no comma before its first element); `roomBytes`: the most text
  // it can make.
  void block(CellBlock format, bool first, size_t roomBytes) {
    queueText();
    pending_.push_back({{}, std::move(format), {}, first, blocks_++});
    roomBytes_ = std::max(roomBytes_, roomBytes);
    if (blocks_ == kMostQueuedBlocks) handOnQueued();
  }
  // Passes the text on once a chunk has gathered and nothing is queued.
  void spill() {
    if (!pending_.empty()) return;
    emitText(text_);
    text_.clear();
  }
  // A file that is synced at the end has each chunk's writing to the disk
  // started as soon as it is handed over, while the rest is composed, so
  // that the sync has less to wait for.
  void startWritebackOfEachChunk() { writeback_ = true; }
  // Formats and passes on everything queued; false (errno set) when a
  // write failed.
  bool flush() {
    queueText();
    handOnQueued();
    if (fd_ >= 0) passGathered();
    return failed_ == 0;
  }
  // The whole text, when there is no file descriptor (after flush).
  std::string take() { return std::move(emitted_); }

 private:
  static constexpr size_t kChunk = size_t{1} << 18;
  static constexpr int kMostThreads = 64;
  // Blocks queued at most before the queue is formatted and handed on
  // (until then each holds its formatting, about a hundred bytes).
  static constexpr int kMostQueuedBlocks = 4096;

  // Text of the walk, or block `index` of the queue (format set) and its
  // text once formatted.
  struct Piece {
    std::string text;
    CellBlock format;
    CellText cells;
    bool first = false;
    int index = 0;
  };

  // The state of the threads that format and hand on the queue.
  struct Queue {
    int blocks = 0;
    int ring = 0;                    // rooms, used in turn
    int wakeEvery = 1;               // blocks handed on between wakes
    std::atomic<int> next{0};        // the next block to format
    std::atomic<int> handedOn{0};    // blocks handed on
    std::atomic<bool> handing{false};
    std::unique_ptr<std::atomic<bool>[]> formatted;
    size_t cursor = 0;  // the next piece to hand on (read and written while handing)
  };

  void queueText() {
    if (text_.empty()) return;
    pending_.push_back({std::move(text_), {}, {}, false, 0});
    text_.clear();
  }

  // Formats and hands on every piece queued.
  void handOnQueued() {
    Queue q;
    q.blocks = blocks_;
    const int jobs = std::max(1, std::min(threads_, blocks_));
    q.ring = std::max(1, std::min(blocks_, 2 * jobs));
    q.wakeEvery = std::max(1, q.ring / 2);
    q.formatted.reset(new std::atomic<bool>[static_cast<size_t>(std::max(1, blocks_))]());
    if (roomBytes_ * static_cast<size_t>(q.ring) > rooms_.bytes) {
      rooms_.bytes = roomBytes_ * static_cast<size_t>(q.ring);
      rooms_.room.reset(new char[rooms_.bytes]);
    }
    const auto job = [&](int) {
      handOnFormatted(q);
      for (int b = 0; claim(q, b);) {
        Piece& piece = *blockPieces_[static_cast<size_t>(b)];
        piece.cells = piece.format(rooms_.room.get() + static_cast<size_t>(b % q.ring) * roomBytes_);
        q.formatted[static_cast<size_t>(b)].store(true);
        handOnFormatted(q);
        startWriteback();
      }
      // Every block taken: starts the writeback of each chunk while the
      // rest is handed on.
      while (othersStartWriteback_) {
        const unsigned chunks = chunksWritten_.load();
        if (q.handedOn.load() == q.blocks) break;
        startWriteback();
        chunksWritten_.wait(chunks);
      }
    };
    blockPieces_.clear();
    for (Piece& piece : pending_)
      if (piece.format) blockPieces_.push_back(&piece);
    if (jobs == 1) {
      job(0);
    } else {
      // Threads that wait for rooms start the writeback meanwhile; with a
      // room for every block they are done early, and a wake would cost the
      // handing thread more than the start it spares.
      othersStartWriteback_ = q.ring < q.blocks;
      inParallel(jobs, job);
      othersStartWriteback_ = false;
      startWriteback();
    }
    pending_.clear();
    blocks_ = 0;
    roomBytes_ = 0;
  }

  // Takes the next block to format, once its room is free (the block a
  // ring before it handed on); false when every block is taken.
  bool claim(Queue& q, int& b) {
    int next = q.next.load();
    while (next < q.blocks) {
      const int handed = q.handedOn.load();
      if (next - handed >= q.ring) {
        startWriteback();
        q.handedOn.wait(handed);
        next = q.next.load();
        continue;
      }
      if (q.next.compare_exchange_weak(next, next + 1)) {
        b = next;
        return true;
      }
    }
    return false;
  }

  // Hands on the pieces from the cursor up to the first block not yet
  // formatted, unless another thread is doing so. The order of the
  // operations on `formatted` and `handing` (sequentially consistent) makes
  // sure that a block formatted while another thread hands on is handed
  // on: by that thread, or by this one on its second look.
  void handOnFormatted(Queue& q) {
    while (!q.handing.exchange(true)) {
      while (q.cursor < pending_.size()) {
        const Piece& piece = pending_[q.cursor];
        if (piece.format) {
          if (!q.formatted[static_cast<size_t>(piece.index)].load()) break;
          emitBlock(piece);
          // Threads waiting for a room are woken once half the rooms are
          // free (each wake costs the handing thread a system call, and the
          // formatted half keeps it busy meanwhile), and at the end.
          const int handed = piece.index + 1;
          q.handedOn.store(handed);
          if (handed % q.wakeEvery == 0 || handed == q.blocks) q.handedOn.notify_all();
          if (handed == q.blocks) {
            chunksWritten_.fetch_add(1);
            chunksWritten_.notify_all();
          }
        } else {
          emitText(piece.text);
        }
        ++q.cursor;
      }
      const size_t at = q.cursor;
      q.handing.store(false);
      if (at == pending_.size() || !q.formatted[static_cast<size_t>(pending_[at].index)].load()) return;
    }
  }

  // Runs piece(0) ... piece(count - 1) and returns when all ended.
  void inParallel(int count, const std::function<void(int)>& piece) const {
    if (pieces_) {
      pieces_(count, piece);
      return;
    }
    std::vector<std::jthread> pool;
    for (int b = 0; b < count; ++b) pool.emplace_back(piece, b);
  }

  void emitBlock(const Piece& piece) {
    if (piece.first) firstOfArray_ = true;
    if (piece.cells.size == 0) return;
    const size_t skip = firstOfArray_ ? 1 : 0;  // no comma before the first element
    firstOfArray_ = false;
    emitCells(piece.cells.data + skip, piece.cells.size - skip);
  }

  void emitText(const std::string& t) { emitCells(t.data(), t.size()); }

  // Text gathers until a chunk is full; a long text (a block of cells) goes
  // to the file descriptor as it is, after what has gathered, instead of
  // being copied.
  void emitCells(const char* data, size_t size) {
    if (fd_ < 0 || size < kChunk) {
      emitted_.append(data, size);
      if (fd_ >= 0 && emitted_.size() >= kChunk) passGathered();
      return;
    }
    passGathered();
    pass(data, size);
  }

  void passGathered() {
    pass(emitted_.data(), emitted_.size());
    emitted_.clear();
  }

  // Writes the bytes to the file descriptor (errno set, and the failure
  // kept, when a write fails).
  void pass(const char* data, size_t size) {
    size_t done = 0;
    while (failed_ == 0 && done < size) {
      const ssize_t w = ::write(fd_, data + done, size - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        failed_ = w < 0 ? errno : EIO;
      else
        done += static_cast<size_t>(w);
    }
    offset_ += done;
    written_.store(failed_ == 0 ? offset_ : 0);
    if (!othersStartWriteback_) {
      startWriteback();
    } else if (offset_ >= signalled_ + kChunk) {
      signalled_ = offset_;
      chunksWritten_.fetch_add(1);
      chunksWritten_.notify_one();
    }
    if (failed_ != 0) errno = failed_;
  }

  // Starts the writing to the disk of what was written since the last
  // start, once that is a chunk (each start is a system call), unless
  // another thread is starting it.
  void startWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
    if (!writeback_ || startingWriteback_.exchange(true)) return;
    const size_t to = written_.load();
    if (to >= writtenBack_ + kChunk) {
      static_cast<void>(::sync_file_range(fd_, static_cast<off_t>(writtenBack_),
                                          static_cast<off_t>(to - writtenBack_), SYNC_FILE_RANGE_WRITE));
      writtenBack_ = to;
    }
    startingWriteback_.store(false);
#endif
  }

  int fd_;
  int threads_;
  RunPieces pieces_;
  std::vector<Piece> pending_;
  std::vector<Piece*> blockPieces_;  // the blocks of pending_, by index
  int blocks_ = 0;                   // queued
  size_t roomBytes_ = 0;             // of each queued block's room
  ResultsRooms ownRooms_;
  ResultsRooms& rooms_;
  bool firstOfArray_ = false;
  bool writeback_ = false;
  size_t offset_ = 0;
  std::atomic<size_t> written_{0};  // offset_, for the threads that start the writeback (0 after a failure)
  std::atomic<bool> startingWriteback_{false};
  std::atomic<unsigned> chunksWritten_{0};  // a signal to the threads that start the writeback
  size_t signalled_ = 0;                     // the offset at the last signal
  bool othersStartWriteback_ = false;  // the formatting threads do, while the queue is handed on
  size_t writtenBack_ = 0;             // the bytes whose writeback has been started
  int failed_ = 0;
  std::string text_;
  std::string emitted_;  // handed on, not yet passed to the file
};

void newLine(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<size_t>(depth), ' ');
}

bool scalar(const json& v) { return !v.is_structured(); }

bool flat(const json& v) {
  for (const auto& e : v) {
    if (!scalar(e)) return false;
  }
  return true;
}

// The depth of a container written on one line (no line ends, no spaces).
constexpr int kOneLine = -1;

void appendJson(std::string& out, const json& v);
void appendValue(std::string& out, const json& v, int depth);

// An object or array of the JSON library: on one line (depth kOneLine), or
// one element a line at `depth`, each element in the same layout.
void appendContainer(std::string& out, const json& v, int depth) {
  const bool lined = depth != kOneLine;
  const bool object = v.is_object();
  out += object ? '{' : '[';
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ',';
    first = false;
    if (lined) newLine(out, depth + 1);
    if (object) {
      out += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace);
      out += lined ? ": " : ":";
    }
    if (lined) {
      appendValue(out, *it, depth + 1);
    } else {
      appendJson(out, *it);
    }
  }
  if (lined) newLine(out, depth);
  out += object ? '}' : ']';
}

// A number that realNumber made of a float is written as appendReal writes
// the float (the library's own text of a double is not always the shortest).
void appendJson(std::string& out, const json& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    const auto f = static_cast<float>(d);
    if (realNumber(f).get<double>() == d) {
      appendReal(out, f);
      return;
    }
  }
  if (!v.is_structured()) {
    out += v.dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  appendContainer(out, v, kOneLine);
}

// A small value in the document's layout at this depth: objects one member
// a line, arrays of objects or arrays one element a line; an array or an
// object of plain values stands on one line.
void appendValue(std::string& out, const json& v, int depth) {
  if (scalar(v) || v.empty() || flat(v)) {
    appendJson(out, v);
    return;
  }
  appendContainer(out, v, depth);
}

// An object or an array written element by element, one a line: the
// brackets, the commas and the line ends of both.
class ContainerOut {
 public:
  ContainerOut(Output& out, int depth, char open, char close) : out_(out), depth_(depth), open_(open), close_(close) {}
  void close() {
    std::string& t = out_.text();
    if (first_) {
      t += open_;
      t += close_;
      return;
    }
    newLine(t, depth_);
    t += close_;
  }
  int depth() const { return depth_; }

 protected:
  // Starts an element at depth() + 1 and gives the text to write it into.
  std::string& element() {
    std::string& t = out_.text();
    t += first_ ? open_ : ',';
    first_ = false;
    newLine(t, depth_ + 1);
    return t;
  }
  Output& out_;
  int depth_;

 private:
  char open_, close_;
  bool first_ = true;
};

// An object written member by member.
class ObjectOut : public ContainerOut {
 public:
  ObjectOut(Output& out, int depth) : ContainerOut(out, depth, '{', '}') {}
  // Starts a member; its value follows at depth() + 1.
  void key(const char* name) {
    std::string& t = element();
    t += '"';
    t += name;  // the document's own keys need no escapes
    t += "\": ";
  }
  void member(const char* name, const json& v) {
    key(name);
    appendValue(out_.text(), v, depth_ + 1);
  }
};

// An array written element by element, one a line.
class ArrayOut : public ContainerOut {
 public:
  ArrayOut(Output& out, int depth) : ContainerOut(out, depth, '[', ']') {}
  // Starts an element; it follows at depth() + 1.
  void next() { element(); }
};

// A row of floats on one line, as appendValue writes realRow(v).
void appendRealRow(std::string& out, const std::vector<float>& v) {
  out += '[';
  for (size_t i = 0; i < v.size(); ++i) {
    if (i != 0) out += ',';
    appendReal(out, v[i]);
  }
  out += ']';
}

// A table of floats at `depth`, one row a line, as appendValue writes
// realTable(t).
void appendRealTable(std::string& out, const Table& t, int depth) {
  if (t.empty()) {
    out += "[]";
    return;
  }
  out += '[';
  for (size_t i = 0; i < t.size(); ++i) {
    if (i != 0) out += ',';
    newLine(out, depth + 1);
    appendRealRow(out, t[i]);
  }
  newLine(out, depth);
  out += ']';
}

void memberRealRow(Output& out, ObjectOut& o, const char* key, const std::vector<float>& v) {
  o.key(key);
  appendRealRow(out.text(), v);
}

void memberRealTable(Output& out, ObjectOut& o, const char* key, const Table& t) {
  o.key(key);
  appendRealTable(out.text(), t, o.depth() + 1);
}

// The stimuli or the subjects, one object a line: number, symbol, the role
// of a rectangular configuration's point, the name when there is one.
struct Item {
  int number;
  char symbol;
  const char* role;  // or nullptr
  const std::string* name;  // or nullptr
};

template <class ItemOf>
void memberItems(Output& out, ObjectOut& o, const char* key, int count, const ItemOf& itemOf) {
  o.key(key);
  std::string& t = out.text();
  if (count == 0) {
    t += "[]";
    return;
  }
  const int depth = o.depth() + 1;
  t += '[';
  for (int k = 1; k <= count; ++k) {
    const Item item = itemOf(k);
    if (k != 1) t += ',';
    newLine(t, depth + 1);
    t += "{\"number\":";
    t += std::to_string(item.number);
    t += ",\"symbol\":\"";
    t += item.symbol;  // a letter
    t += '"';
    if (item.role != nullptr) {
      t += ",\"role\":\"";
      t += item.role;
      t += '"';
    }
    if (item.name != nullptr) {
      t += ",\"name\":";
      t += json(*item.name).dump(-1, ' ', false, json::error_handler_t::replace);
    }
    t += '}';
  }
  newLine(t, depth);
  t += ']';
}

void memberStimuli(Output& out, ObjectOut& o, const ProblemResults& p, const Names& names) {
  const bool rect = rectangular(p.NSIM);
  memberItems(out, o, "stimuli", p.N, [&](int i) {
    return Item{rect && i > p.NCOL ? i - p.NCOL : i, rect ? rectangularSymbol(i, p.NCOL) : plotSymbol(i),
                rect ? (i <= p.NCOL ? "column" : "row") : nullptr, nameAt(names.stimuli, i - 1)};
  });
}

void memberSubjects(Output& out, ObjectOut& o, const ProblemResults& p, const Names& names) {
  memberItems(out, o, "subjects", p.NS,
              [&](int k) { return Item{k, plotSymbol(k), nullptr, nameAt(names.subjects, k - 1)}; });
}

// Room for the text of one element of a per-cell array with its comma (the
// longest float is "-123456789000000.0", the longest int "-2147483648").
constexpr size_t kElementText = 24;

// The decimal digits of v (no leading zeros; "0" for 0) at `out`, two at a
// time; returns how many.
int decimalDigits(char* out, std::uint32_t v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr std::uint32_t kPowers[] = {10u,      100u,      1000u,      10000u,     100000u,
                                              1000000u, 10000000u, 100000000u, 1000000000u};
  int count = 1;
  while (count < 10 && v >= kPowers[count - 1]) ++count;
  char* at = out + count;
  while (v >= 100) {
    const std::uint32_t pair = v % 100;
    v /= 100;
    at -= 2;
    at[0] = kPairs[2 * pair];
    at[1] = kPairs[2 * pair + 1];
  }
  if (v >= 10) {
    at[-2] = kPairs[2 * v];
    at[-1] = kPairs[2 * v + 1];
  } else {
    at[-1] = static_cast<char>('0' + v);
  }
  return count;
}

// From 2^24 on every float is an integer, and its shortest decimal may end
// in zeros where the integer has other digits (2^25 + 56 is 3355449e1).
// std::to_chars writes such a value in fixed notation when that is no
// longer than its exponent form, and then writes every digit of the integer
// (33554488): the text realNumber reads. The digits (significant digits
// 0.ddd, k of them, times 10^n) become the integer's when it is so written.
void exactIntegerWhenFixed(float magnitude, char (&digits)[48], int& k, int& n) {
  const int exponentForm = k + (k > 1 ? 1 : 0) + 4;  // d.ddde+XX
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const unsigned __int128 integer = static_cast<unsigned __int128>((bits & 0x7fffffu) | 0x800000u)
                                    << ((bits >> 23) - 150);
  char text[48];
  int length = 0;
  for (unsigned __int128 v = integer; v != 0; v /= 10)
    text[length++] = static_cast<char>('0' + static_cast<int>(v % 10));
  if (length > exponentForm) return;
  for (int i = 0; i < length; ++i) digits[i] = text[length - 1 - i];
  n = length;
  k = length;
  while (k > 1 && digits[k - 1] == '0') --k;
}

// The text of realNumber(x) at `out`; returns its end.
char* realText(char* out, float x) {
  if (!std::isfinite(x)) return std::copy_n("null", 4, out);
  // The float's shortest decimal (the one of std::to_chars) as significant
  // digits 0.ddd times 10^n, laid out as the JSON library writes the double
  // that holds it: fixed from 1e-4 up to 1e15 (".0" after an integer), else
  // d.ddde+XX with two exponent digits or more. The digits come from {fmt}'s
  // shortest-decimal step, which makes no text of its own: a third of the
  // cost of formatting the float and reading its text back.
  if (std::signbit(x)) *out++ = '-';
  const float magnitude = std::fabs(x);
  // Below 2^24 an integer's shortest decimal is all its digits (data are
  // often ranks or counts).
  if (magnitude < 0x1p24f && magnitude == static_cast<float>(static_cast<std::uint32_t>(magnitude))) {
    out += decimalDigits(out, static_cast<std::uint32_t>(magnitude));
    return std::copy_n(".0", 2, out);
  }
  char digits[48];
  const auto decimal = ::fmt::detail::dragonbox::to_decimal(magnitude);
  int k = decimalDigits(digits, decimal.significand);
  int n = k + decimal.exponent;
  while (k > 1 && digits[k - 1] == '0') --k;
  if (magnitude >= 0x1p24f) exactIntegerWhenFixed(magnitude, digits, k, n);
  const auto put = [&](const char* from, int count) { out = std::copy_n(from, count, out); };
  if (k <= n && n <= 15) {
    put(digits, k);
    out = std::fill_n(out, n - k, '0');
    put(".0", 2);
  } else if (0 < n && n <= 15) {
    put(digits, n);
    *out++ = '.';
    put(digits + n, k - n);
  } else if (-4 < n && n <= 0) {
    put("0.", 2);
    out = std::fill_n(out, -n, '0');
    put(digits, k);
  } else {
    *out++ = digits[0];
    if (k > 1) {
      *out++ = '.';
      put(digits + 1, k - 1);
    }
    const int e = n - 1;
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    if (std::abs(e) < 10) *out++ = '0';
    out = std::to_chars(out, out + 4, std::abs(e)).ptr;
  }
  return out;
}

// A block of cells is worth a thread of its own from this many cells on;
// larger ones are split so that few blocks stand in memory at once.
constexpr int kLeastBlockCells = 1 << 13;
constexpr int kMostBlockCells = 1 << 16;

// The elements ",v" of the cells [from, to) of matrix k that `keep`
// accepts, each written by `write` (which returns the end of its text),
// into `room` (kElementText bytes a cell).
template <class Keep, class Write>
CellText cellBlock(const ProblemResults& p, int k, int from, int to, const Keep& keep, const Write& write, char* room) {
  char* end = room;
  CellCursor at(from + 1, p.N, p.NCELL, symmetric(p.NSIM));
  const size_t base = static_cast<size_t>(k) * static_cast<size_t>(p.NCELL);
  for (int c = from; c < to; ++c, at.advance()) {
    const size_t cell = base + static_cast<size_t>(c);
    if (!keep(cell, at)) continue;
    *end++ = ',';
    end = write(end, cell, at);
  }
  return CellText{room, static_cast<size_t>(end - room)};
}

// The per-cell arrays of matrix k, one line "key": [v, ...] each, of the
// cells each array's `keep` accepts, each element written by its `write`.
// Every array is cut into blocks of cells that the output formats in its
// threads and joins in order, so the text is the same for any number.
// `keep` and `write` are kept until the output is flushed: they hold
// nothing of the caller's by reference but the results.
class CellRows {
 public:
  CellRows(Output& out, ObjectOut& o, const ProblemResults& p, int k)
      : out_(out),
        o_(o),
        p_(p),
        k_(k),
        blockCells_(std::clamp((p.NCELL + out.threads() - 1) / out.threads(), kLeastBlockCells, kMostBlockCells)) {}

  template <class Keep, class Write>
  void add(const char* key, Keep keep, Write write) {
    o_.key(key);
    out_.text() += '[';
    for (int from = 0; from < p_.NCELL; from += blockCells_) {
      const int to = std::min(p_.NCELL, from + blockCells_);
      out_.block([&p = p_, k = k_, from, to, keep, write](char* room) {
                   return cellBlock(p, k, from, to, keep, write, room);
                 },
                 from == 0, static_cast<size_t>(to - from) * kElementText);
    }
    out_.text() += ']';
  }

 private:
  Output& out_;
  ObjectOut& o_;
  const ProblemResults& p_;
  int k_;
  int blockCells_;
};

char* intText(char* at, int v) { return std::to_chars(at, at + kElementText, v).ptr; }

// The observed cells of the final pass, per matrix (rectangular data: a row
// stimulus against a column stimulus, numbered within their kinds).
void writeCells(Output& out, ObjectOut& solution, const ProblemResults& p, const SolutionResults& s) {
  solution.key("cells");
  ArrayOut a(out, solution.depth() + 1);
  const size_t ntot = s.disparities.size();
  const bool complete = ntot != 0 && p.observations.size() == ntot && p.missing.size() == ntot && p.NCELL > 0;
  const bool rect = rectangular(p.NSIM);
  const int ncol = p.NCOL;
  const auto keep = [&missing = p.missing, rect, ncol](size_t cell, const CellCursor& at) {
    return !missing[cell] && (!rect || (at->row > ncol && at->column <= ncol));
  };
  for (int k = 0; complete && k < p.NS; ++k) {
    a.next();
    ObjectOut m(out, a.depth() + 1);
    m.member("matrix", k + 1);
    CellRows rows(out, m, p, k);
    rows.add("row", keep,
             [rect, ncol](char* t, size_t, const CellCursor& at) { return intText(t, rect ? at->row - ncol : at->row); });
    rows.add("column", keep, [](char* t, size_t, const CellCursor& at) { return intText(t, at->column); });
    const auto reals = [&](const char* key, const std::vector<float>& v) {
      rows.add(key, keep, [&v](char* t, size_t cell, const CellCursor&) { return realText(t, v[cell]); });
    };
    reals("data", p.observations);
    reals("distance", s.distances);
    reals("disparity", s.disparities);
    m.close();
  }
  a.close();
}

// Every cell as the fit measures take it, per matrix in cell order.
void writeFitCells(Output& out, ObjectOut& solution, const ProblemResults& p, const SolutionResults& s) {
  solution.key("fit_cells");
  ArrayOut a(out, solution.depth() + 1);
  const size_t ntot = s.fitDisparities.size();
  const bool complete = ntot != 0 && p.observed.size() == ntot && p.NCELL > 0;
  const auto all = [](size_t, const CellCursor&) { return true; };
  for (int k = 0; complete && k < p.NS; ++k) {
    a.next();
    ObjectOut m(out, a.depth() + 1);
    m.member("matrix", k + 1);
    CellRows rows(out, m, p, k);
    rows.add("row_point", all, [](char* t, size_t, const CellCursor& at) { return intText(t, at->row); });
    rows.add("column_point", all, [](char* t, size_t, const CellCursor& at) { return intText(t, at->column); });
    rows.add("observed", all, [&observed = p.observed](char* t, size_t cell, const CellCursor&) {
      const std::string_view v = observed[cell] ? "true" : "false";
      return std::copy(v.begin(), v.end(), t);
    });
    const auto reals = [&](const char* key, const std::vector<float>& v) {
      rows.add(key, all, [&v](char* t, size_t cell, const CellCursor&) { return realText(t, v[cell]); });
    };
    reals("disparity", s.fitDisparities);
    reals("distance", s.fitDistances);
    m.close();
  }
  a.close();
}

void writeSolution(Output& out, int depth, const ProblemResults& p, const SolutionResults& s, ResultsCells cells) {
  ObjectOut e(out, depth);
  e.member("dimensions", s.dimensions);
  e.member("history", historyOf(s.history));
  e.member("stop", json{{"code", s.stopCode}, {"text", toUtf8(s.stopText)}});
  if (s.finalSstress) e.member("sstress", realNumber(*s.finalSstress));
  if (s.stopCode == "abandoned" || !s.overall) {
    e.close();
    return;
  }
  e.member("fit", fitOf({s.overall, s.matrices, s.rows, s.rowAverages}, "all"));
  e.member("observed_fit", fitOf(s.observedFit, "observed"));
  e.member("stress_formula", rectangular(p.NSIM) ? 2 : 1);
  memberRealTable(out, e, "configuration", s.configuration);
  if (!s.subjectWeights.empty()) {
    json w = json::object();
    w["weights"] = realTable(s.subjectWeights);
    w["weirdness"] = realRow(s.weirdness);
    w["rms"] = realRow(s.rmsWeights);
    w["flattened"] = realTable(s.flattenedWeights);
    e.member("subject_weights", w);
  }
  if (!s.stimulusWeights.empty()) memberRealTable(out, e, "stimulus_weights", s.stimulusWeights);
  if (!s.generalized.empty()) {
    json g = json::array();
    for (const GeneralizedSubject& x : s.generalized) g.push_back(generalizedOf(x));
    e.member("generalized", g);
  }
  if (cells != ResultsCells::None) writeCells(out, e, p, s);
  if (cells == ResultsCells::All) writeFitCells(out, e, p, s);
  memberRealRow(out, e, "stress_per_point", s.stressPerPoint);
  if (!s.stressPerPointBySubject.empty())
    memberRealTable(out, e, "stress_per_point_by_subject", s.stressPerPointBySubject);
  e.close();
  out.spill();
}

void writeProblem(Output& out, int depth, const ProblemResults& p, const Names& names, ResultsCells cells) {
  ObjectOut e(out, depth);
  e.member("title", toUtf8(p.title));
  e.member("data", json{{"shape", dataShape(p.NSIM)},
                        {"similarities", similarities(p.NSIM)},
                        {"stimuli", p.N},
                        {"rows", p.NROW},
                        {"columns", p.NCOL},
                        {"matrices", p.NS}});
  e.member("parameters", parametersOf(p));
  json w = json::array();
  for (const Warning& x : p.warnings) {
    json o = json::object();
    if (x.dimensions != 0) o["dimensions"] = x.dimensions;
    o["text"] = toUtf8(x.text);
    w.push_back(o);
  }
  e.member("warnings", w);
  if (!p.fatal.empty()) e.member("fatal", toUtf8(p.fatal));
  memberStimuli(out, e, p, names);
  memberSubjects(out, e, p, names);
  e.key("solutions");
  ArrayOut a(out, depth + 1);
  for (const SolutionResults& s : p.solutions) {
    a.next();
    writeSolution(out, depth + 2, p, s, cells);
  }
  a.close();
  e.close();
}

void writeDocument(Output& out, const std::vector<ProblemResults>& problems, const Names& names,
                   const std::string& deck, int status, ResultsCells cells) {
  ObjectOut doc(out, 0);
  doc.member("format", "korvex-results");
  doc.member("format_version", kFormatVersion);
  doc.member("program", json{{"name", "KORVEX"}, {"version", std::string(VERSION)}});
  doc.member("deck", deck);
  doc.member("status", status);
  doc.key("problems");
  ArrayOut a(out, 1);
  for (const ProblemResults& p : problems) {
    a.next();
    writeProblem(out, 2, p, names, cells);
  }
  a.close();
  doc.close();
  out.text() += '\n';
}

std::string withoutLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

}  // namespace

namespace {

// The double nearest to a decimal text of std::to_chars (a sign, digits
// with or without a point, an exponent). Where the digits and the power of
// ten are both doubles, one product or quotient rounds once, as strtod
// does; the rest is read by strtod.
double nearestDouble(const char* first, const char* last) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* at = first;
  const bool negative = *at == '-';
  if (negative) ++at;
  std::uint64_t digits = 0;
  int count = 0, exponent = 0;
  bool point = false;
  for (; at < last && *at != 'e'; ++at) {
    if (*at == '.') {
      point = true;
      continue;
    }
    digits = digits * 10 + static_cast<std::uint64_t>(*at - '0');
    ++count;
    if (point) --exponent;
  }
  if (at < last) {
    int e = 0;
    const char* from = at + 1;
    if (*from == '+') ++from;
    std::from_chars(from, last, e);
    exponent += e;
  }
  if (count > 15 || exponent < -22 || exponent > 22) return std::strtod(std::string(first, last).c_str(), nullptr);
  const auto value = static_cast<double>(digits);
  const double magnitude = exponent < 0 ? value / kPowers[-exponent] : value * kPowers[exponent];
  return negative ? -magnitude : magnitude;
}

}  // namespace

json realNumber(float x) {
  if (!std::isfinite(x)) return nullptr;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  // The shortest decimal of the float, held as the double nearest to it, is
  // written back by the library as that same decimal.
  return nearestDouble(buf, r.ptr);
}

namespace {

// The longest line a labels file may have.
constexpr size_t kLongestName = 64 * 1024;

// Whether the bytes are UTF-8 text without control characters other than
// the tab (a name is printable text).
bool textLine(std::string_view line) {
  for (size_t k = 0; k < line.size();) {
    const auto c = static_cast<unsigned char>(line[k]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t') return false;
      if (c == 0x7F) return false;
      ++k;
      continue;
    }
    const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || k + n > line.size()) return false;
    for (size_t j = 1; j < n; ++j)
      if ((static_cast<unsigned char>(line[k + j]) & 0xC0) != 0x80) return false;
    k += n;
  }
  return true;
}

}  // namespace

bool readNames(const std::string& path, Names& names, std::string& error, int* subjectsLine) {
  const std::string file = "THE LABELS FILE " + path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = file + " CANNOT BE READ: " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = file + " IS NOT A REGULAR FILE";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = file + " CANNOT BE READ";
    return false;
  }
  names = Names{};
  bool subjects = false;
  std::vector<std::string> lines;
  std::string line;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '\n') {
      lines.push_back(withoutLineEnd(line));
      line.clear();
      continue;
    }
    line.push_back(static_cast<char>(c));
    if (line.size() > kLongestName) {
      error = file + ", LINE " + std::to_string(lines.size() + 1) + ", IS LONGER THAN " + std::to_string(kLongestName) +
              " BYTES";
      return false;
    }
  }
  if (!line.empty()) lines.push_back(withoutLineEnd(line));
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!textLine(lines[k])) {
      error = file + ", LINE " + std::to_string(k + 1) + ", IS NOT TEXT (UTF-8 WITHOUT CONTROL CHARACTERS)";
      return false;
    }
    std::string name = lines[k];
    const size_t a = name.find_first_not_of(" \t"), b = name.find_last_not_of(" \t");
    name = a == std::string::npos ? std::string() : name.substr(a, b - a + 1);
    if (name == "--") {
      if (subjects) {
        error = file + ", LINE " + std::to_string(k + 1) + ", HAS A SECOND LINE --";
        return false;
      }
      subjects = true;
      if (subjectsLine != nullptr) *subjectsLine = static_cast<int>(k + 1);
      continue;
    }
    (subjects ? names.subjects : names.stimuli).push_back(name);
  }
  return true;
}

void appendReal(std::string& out, float x) {
  char text[kElementText];
  out.append(text, realText(text, x));
}

std::string namesMismatch(const Names& names, const std::string& path, int subjectsLine, int stimuli, int subjects) {
  const std::string file = "THE LABELS FILE " + path;
  const int nStimuli = static_cast<int>(names.stimuli.size());
  if (nStimuli != stimuli)
    return file + ", LINE " + std::to_string(std::min(nStimuli, stimuli) + 1) + ": " + std::to_string(nStimuli) +
           " STIMULUS NAMES FOR " + std::to_string(stimuli) + " STIMULI";
  const int nSubjects = static_cast<int>(names.subjects.size());
  if (subjectsLine > 0 && nSubjects != subjects)
    return file + ", LINE " + std::to_string(subjectsLine + std::min(nSubjects, subjects) + 1) + ": " +
           std::to_string(nSubjects) + " SUBJECT NAMES FOR " + std::to_string(subjects) + " MATRICES";
  return "";
}

std::string resultsText(const std::vector<ProblemResults>& problems, const Names& names, const std::string& deck,
                        int status, ResultsCells cells, int threads) {
  Output out(-1, threads);
  writeDocument(out, problems, names, deck, status, cells);
  out.flush();
  return out.take();
}

namespace {

// A target that is not a regular file (standard output, a device, a FIFO)
// is written as it is: renaming over it would replace the node.
bool writeDirectly(const std::string& path, int fd, const std::vector<ProblemResults>& problems, const Names& names,
                   const std::string& deck, int status, ResultsCells cells, int threads, const RunPieces& pieces,
                   ResultsRooms* rooms, std::string& error) {
  const bool own = fd < 0;
  if (own) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "THE FILE " + path + " CANNOT BE OPENED: " + std::strerror(errno);
    return false;
  }
  Output out(fd, threads, pieces, rooms);
  writeDocument(out, problems, names, deck, status, cells);
  const bool complete = out.flush();
  const int saved = errno;
  const bool closed = !own || ::close(fd) == 0;
  if (!complete || !closed) {
    error = "THE FILE " + path + " CANNOT BE WRITTEN: " + std::strerror(!complete ? saved : errno);
    return false;
  }
  return true;
}

}  // namespace

bool writeResultsFile(const std::string& path, const std::vector<ProblemResults>& problems, const Names& names,
                      const std::string& deck, int status, ResultsCells cells, int threads, std::string& error,
                      const RunPieces& pieces, ResultsRooms* rooms) {
  if (path == "-")
    return writeDirectly("(STANDARD OUTPUT)", STDOUT_FILENO, problems, names, deck, status, cells, threads, pieces,
                         rooms, error);
  // A symbolic link is written through: the file it names is replaced and
  // keeps its mode; the link stays.
  std::string target = path;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode))
    return writeDirectly(path, -1, problems, names, deck, status, cells, threads, pieces, rooms, error);
  if (struct stat link{}; ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = resolved.string();
  }
  // A temporary name of our own beside the target, never an existing file.
  std::string temp;
  int fd = -1;
  for (int n = 0; n < 100 && fd < 0; ++n) {
    temp = target + ".korvex-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "THE FILE " + path + " CANNOT BE CREATED: " + std::strerror(errno);
    return false;
  }
  if (exists) ::fchmod(fd, st.st_mode & 07777);
  bool complete = false;
  {
    Output out(fd, threads, pieces, rooms);
    out.startWritebackOfEachChunk();
    writeDocument(out, problems, names, deck, status, cells);
    complete = out.flush();
  }
  int saved = errno;
  // Synced before the rename, so that a crash leaves the old file or the
  // whole new one.
  const bool synced = complete && ::fdatasync(fd) == 0;
  if (complete && !synced) saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!complete || !synced || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
    const int why = !complete || !synced ? saved : errno;
    std::remove(temp.c_str());
    error = "THE FILE " + path + " CANNOT BE WRITTEN: " + std::strerror(why);
    return false;
  }
  return true;
}

}  // namespace korvex
