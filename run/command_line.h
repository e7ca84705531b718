// The command line:  korvex [OPTIONS] DECK [REPORT]
//
// Without arguments the program holds the dialogue. With a DECK it runs the
// deck without prompts and without pauses into REPORT (default KORVEX.OUT);
// DECK "-" is standard input. --no-plot-pause alone holds the dialogue but
// shows the screen plots without stopping (so does --screen-encoding, with
// or without it). -h/--help and --version write to
// `out` and end with status 0; a usage error (an unknown option, a bad value,
// a missing DECK, too many names) writes one line naming the fault and the
// usage line to `err` and ends with status 2.
//
// Adding an option: a member in RunRequest (run/MAIN.h) and one line in
// addOptions (run/command_line.cpp).
#pragma once

#include <iosfwd>
#include <optional>

#include "run/MAIN.h"

namespace korvex {

struct CommandLine {
  enum class Mode { Dialogue, Run, Exit };
  Mode mode = Mode::Dialogue;
  int status = 0;         // the exit status when mode is Exit
  bool plotPause = true;  // the dialogue's screen plots wait for RETURN
  RunRequest request;     // the run when mode is Run
  // --screen-encoding, for the dialogue and the run; none: the locale's.
  std::optional<ScreenEncoding> screen;
};

inline constexpr int kUsageError = 2;

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace korvex
