// The worker threads of one run, and the split of a loop among them.
//
// A run that is given more than one thread (RunSettings::threads) starts its
// workers at the first loop that is worth splitting and keeps them until
// its end; two runs never share a worker. A worker has no run bound: the
// pieces of a loop work on plain pointers and views of the run's data and
// never touch the parameter block, the units or the results collector (a
// piece that does stops at once, see currentRun); where a piece needs to
// read the parameter block, splitLoopReadingRun (core/run.h) binds the run
// to the workers for reading. Every WRITE, RESULTS call and change of the
// run stays on the run's own thread, and so does anything that may end the
// run with a message.
//
// Results never depend on the number of threads: a loop is split only where
// each piece computes values of its own (cells, rows, partitions, matrices)
// whose every floating-point sum runs in its fixed order; sums across the
// pieces are left to the caller, who adds the pieces' values in their order.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace korvex {

struct Run;

class Workers {
 public:
  // threads - 1 workers beside the calling thread (threads >= 2).
  explicit Workers(int threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int threads() const;
  // Calls piece(context, p) for p = 0 ... pieces - 1 (pieces <= 65535), on
  // the workers and the calling thread, and returns when every piece has
  // ended. An exception of
  // a piece is rethrown here (the one of the lowest piece).
  void run(int pieces, void (*piece)(void* context, int p), void* context);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

struct WorkersDeleter {
  void operator()(Workers* w) const;
};

// The number of threads a count names: 0 is the machine's cores (at least
// one), a positive count itself.
int resolvedThreads(int requested);

// The smallest amount of work, in the rough unit of one floating-point
// operation, that a piece of a split loop must carry for a thread to pay:
// waking a worker and handing it a piece costs some ten microseconds on a
// shared x86-64 machine, the time of a few hundred thousand operations (on
// a 15-core virtual machine a 200-stimulus run with every core took 1.22
// times its one-thread time with a bound of 60,000, and 1.12 with this one). The value changes
// only whether threads are used, never a result.
inline constexpr double kWorkPerPiece = 250000.0;

namespace detail {
// The run's workers (started at the first call) and how many pieces a loop
// of `items` items of `workPerItem` each is split into: 1 when threads do
// not pay, when the run has one thread, or within a piece.
Workers* workersFor(Run& run, long long items, double workPerItem, int& pieces);
}  // namespace detail

// Runs body(from, to) over the items first ... last (inclusive, in pieces of
// consecutive items), in the threads of the run bound to this thread when
// the work pays, else as one call body(first, last) here. Each item must be
// computed independently of the others; body must not use the run.
template <class Body>
void splitLoop(Run& run, int first, int last, double workPerItem, Body&& body) {
  if (last < first) return;
  const long long items = static_cast<long long>(last) - first + 1;
  int pieces = 1;
  Workers* workers = detail::workersFor(run, items, workPerItem, pieces);
  if (workers == nullptr || pieces <= 1) {
    body(first, last);
    return;
  }
  struct Context {
    std::remove_reference_t<Body>* body;
    int first;
    long long items;
    int pieces;
  } context{&body, first, items, pieces};
  workers->run(
      pieces,
      [](void* c, int p) {
        const Context& s = *static_cast<Context*>(c);
        const int from = s.first + static_cast<int>(s.items * p / s.pieces);
        const int to = s.first + static_cast<int>(s.items * (p + 1) / s.pieces) - 1;
        if (from <= to) (*s.body)(from, to);
      },
      &context);
}

}  // namespace korvex
