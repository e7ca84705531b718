// The job loop of a run and the frame around it, shared by every client:
// the command line (its dialogue or the names it is given) and the library
// (a deck or a problem given as values, with its files in memory).
//
// runJob binds the run to the calling thread, opens the units on the
// console, runs `body` (which opens the deck and the report and calls
// jobLoop), turns an unexpected failure inside the program (a C++ exception)
// into a fatal error, lets `finish` write what the caller keeps of the run
// (it receives the status and gives false when that cannot be written), and
// closes every unit. It returns the exit status: 0 after a normal end, 1
// after a fatal error. Nothing leaves it as an exception but out-of-memory.
#pragma once

#include <cstdint>

#include <functional>

#include "core/run.h"
#include "core/units.h"

namespace korvex {

// The program's banner on the screen: the name in block letters, the
// version and the credit lines.
void writeBanner();

// The problems of the deck on unit 1, one after the other, into the report
// on unit 3, until an end card, the end of the deck or a fatal error. The
// size check compares each problem's need with `capacity` words, or with
// the need itself when the run sizes automatically (the report shows the
// capacity used).
void jobLoop(std::int64_t capacity);

// The files written out, then " KORVEX END" on the screen.
void endOfRun();

int runJob(Run& run, Console& console, const std::function<void()>& body,
           const std::function<bool(int status)>& finish = {});

}  // namespace korvex
