// The run: everything one analysis owns, from its first card to its end —
// the parameter block, the run state, the results collector, the unit table
// with its files (on disk or in memory), the parsed constant formats and the
// caches of the iterations. A caller creates a Run, binds it to the thread
// that carries the analysis out (RunBinding) and reads what it holds after
// the end. Two runs share nothing, so any number of them can go on at once
// in threads of one process.
//
// Why a binding instead of an argument: the stages, kernels and listings
// reach the parameter block, the units and the collector at about a
// thousand places, each of them as the program's named cells (PB.NTOT,
// WRITE(REPORT, ...)). The binding keeps those places as they read, while
// the state itself is the caller's object: the only thread-local of the
// library is the pointer to the run the thread is working on. A thread that
// has no run bound gets a std::logic_error at its first use of one.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/given_problem.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/run_state.h"
#include "core/workers.h"
#include "format/format.h"

namespace korvex {

struct UnitTable;  // core/units.cpp
struct UnitTableDeleter {
  void operator()(UnitTable* table) const;
};

// Choices of the caller that hold for the whole run.
struct RunSettings {
  // Whether files live in memory (the library's default: the deck, the data
  // units, the report, NPLT and CPLOT.DAT are strings of the run) or in the
  // current directory (the command line).
  bool filesInMemory = true;
  // Whether the size check takes the problem's exact size as the capacity
  // and a blank NDMX reserves NTOT + 1 tie cells (always enough).
  bool automaticSizes = false;
  // The threads the analysis may use (see core/workers.h): 1 is the run's
  // own thread alone; results are the same bit for bit for every count.
  int threads = 1;
  // Loops are split among the threads whatever their size (the tests'
  // setting: the smallest decks then take the threaded paths too).
  bool threadsAtAnySize = false;
  // A signal number the caller's signal handler stores when the run is to
  // end (0 while it is not); the run looks at it whenever it writes a
  // record and then ends as interruptRun says. Null: never interrupted.
  const volatile std::sig_atomic_t* interrupt = nullptr;
  // The punch file and the plot-data file of the problems that ask for
  // them (NPH).
  std::string punchFile = "NPLT";
  std::string plotDataFile = "CPLOT.DAT";
};

// The data vector of the interval and ratio fits as last read from unit 11,
// kept while the unit has not been written since (see DISTP).
struct DataVectorCache {
  std::uint64_t version = 0;  // of unit 11 when read; 0 = nothing kept
  bool linearInterval = false;
  std::vector<float> values;
};

struct Run {
  Run();
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunSettings settings;
  ParameterBlock parameters;  // PB
  RunState state;             // RS
  Results results;            // RESULTS
  std::unique_ptr<UnitTable, UnitTableDeleter> units;
  fmt::FormatCache formats;  // the program's constant formats, parsed once per run
  DataVectorCache dataVector;
  // A problem given as values instead of cards (the library's fit), or null.
  const GivenProblem* given = nullptr;
  GivenCursor givenCursor;  // how far the readers have taken it
  // The worker threads, started at the first loop split among them.
  std::unique_ptr<Workers, WorkersDeleter> workers;
};

namespace detail {
// The run of this thread (RunBinding sets it).
inline constinit thread_local Run* boundRun = nullptr;
[[noreturn]] void noRunBound();
}  // namespace detail

// The run this thread is working on.
inline Run& currentRun() {
  Run* r = detail::boundRun;
  if (r == nullptr) detail::noRunBound();
  return *r;
}

// Binds a run to the calling thread for the binding's lifetime (bindings
// nest: the one before is restored at the end).
class RunBinding {
 public:
  explicit RunBinding(Run& run) : previous_(detail::boundRun) { detail::boundRun = &run; }
  ~RunBinding() { detail::boundRun = previous_; }
  RunBinding(const RunBinding&) = delete;
  RunBinding& operator=(const RunBinding&) = delete;

 private:
  Run* previous_;
};

// As splitLoop (core/workers.h), with the run bound to the threads for
// reading: the pieces may read the parameter block (and only read it; no
// WRITE, no RESULTS call, no change of the run state).
template <class Body>
void splitLoopReadingRun(Run& run, int first, int last, double workPerItem, Body&& body) {
  splitLoop(run, first, last, workPerItem, [&](int from, int to) {
    const RunBinding bound(run);
    body(from, to);
  });
}

}  // namespace korvex

// The program's named cells, as every stage names them: the parameter
// block, the run state and the results collector of the run bound to this
// thread.
#define PB (::korvex::currentRun().parameters)
#define RS (::korvex::currentRun().state)
#define RESULTS (::korvex::currentRun().results)
