// The whole run: the console dialogue (or the names the command line gives),
// the job loop over the problems of the deck, and the end. Files are opened
// in the current directory. Returns the exit status: 0 after a normal end,
// 1 after a fatal error.
#pragma once

#include <csignal>
#include <cstdint>

#include <iosfwd>
#include <string>

#include "core/parameters.h"
#include "core/program.h"
#include "core/units.h"
#include "korvex/results.h"

namespace korvex {

// A run named on the command line instead of the dialogue.
struct RunRequest {
  std::string deck;                   // the input deck; "-" reads standard input
  std::string report = "KORVEX.OUT";  // the report file
  std::int64_t workArea = MAXSIZ;     // capacity of the work area in words
  bool automaticSizes = false;        // -w auto: the work area and tie table sized to each problem
  bool quiet = false;                 // the screen shows only warnings and errors
  bool utf8Report = false;            // report in UTF-8 instead of code page 437
  ScreenEncoding screen = ScreenEncoding::cp437;  // the characters of the screen
  std::string punch = "NPLT";         // the punch file, when a problem asks for one
  std::string plotData = "CPLOT.DAT";  // the plot-data file, when a problem asks for one
  std::string json;                   // the results file (JSON); empty: none
  std::string labels;                 // names of stimuli and subjects for the results file
  ResultsCells jsonCells = ResultsCells::All;  // the per-cell arrays of the results file
  int threads = 0;                    // threads of the analysis; 0: the machine's cores
  // The flag the program's signal handler sets to the signal's number; the
  // run then ends with the report marked as interrupted (RunSettings).
  const volatile std::sig_atomic_t* interrupt = nullptr;
};

// The dialogue: asks for the deck and the report on `in`, waits at every
// pause. With plotPause false the screen plots do not wait for RETURN. The
// screen is written in `screen` (the program's code page 437 bytes, or
// UTF-8); only a terminal is cleared.
int MAIN(std::istream& in, std::ostream& out, bool terminal, bool plotPause = true,
         ScreenEncoding screen = ScreenEncoding::cp437);

// A run without dialogue and without pauses: the deck and the report of
// the request, checked as the dialogue checks them (the report is never the
// deck or a data file of the current directory). `in` is read only as the
// deck "-"; the screen is never cleared and is written in request.screen.
// The report "-" or the results file "-" is standard output (`out`); the
// screen then goes to `err`. Every
// warning and fatal error also goes to `err`, prefixed "korvex: ", quiet or
// not (unless the screen itself is `err`).
int MAIN(const RunRequest& request, std::istream& in, std::ostream& out, bool terminal, std::ostream* err = nullptr);

}  // namespace korvex
