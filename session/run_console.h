// The console as a run uses it: a filter around the console of the streams
// that decides whether the keyboard is read, whether the screen is cleared,
// which pauses wait, and, for a quiet run, which records reach the screen.
//
// A quiet console passes only the warnings and the fatal errors: a record
// that begins " KORVEX WARNING" or " KORVEX FATAL ERROR", the empty record
// just before it, and the records that continue it (indented by two or more
// blanks or beginning " *****", with the empty records between them). The
// first other record ends the message.
//
// With `diagnostics`, every warning and fatal error is also written there
// as the quiet console would show it, whether or not the run is quiet, its
// first line prefixed "korvex: " in place of the leading blank and without
// the empty records: standard error of a run given a deck.
#pragma once

#include <memory>
#include <ostream>

#include "core/units.h"

namespace korvex {

struct ConsoleUse {
  bool keyboard = true;   // false: every read is the end of input, the keyboard is never read
  bool clears = true;     // false: CLEAR leaves the screen as it is
  bool hitrWaits = true;  // HITR's pauses
  bool plotWaits = true;  // the pause after each screen plot
  bool quiet = false;     // only warnings and fatal errors reach the screen
  std::ostream* diagnostics = nullptr;  // also receives the warnings and fatal errors
};

// The console `inner` used as `use` says; `inner` lives as long as the result.
std::unique_ptr<Console> useConsole(Console& inner, const ConsoleUse& use);

}  // namespace korvex
