// State that lives for one whole run of the program (across the problems of
// a deck), as opposed to the parameter block, which every problem refills.
// MAIN resets it at the start of a run, so in-process test runs start clean.
#pragma once

namespace korvex {

struct RunState {
  bool LINTWARNED = false;  // the negative-slope warning of the linear interval fit has been written
};

inline RunState RS;

}  // namespace korvex
