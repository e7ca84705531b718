// State that lives for one whole run of the program (across the problems of
// a deck), as opposed to the parameter block, which every problem refills.
// MAIN resets it at the start of a run, so in-process test runs start clean.
#pragma once

namespace korvex {

struct RunState {
  bool LINTWARNED = false;  // the negative-slope warning of the linear interval fit has been written
  // Exit status of the run. A stage that ends the run after a fatal error by
  // returning IEND = 1 (or IERR = 1) sets it to 1, so the run does not end
  // with the status of success; MAIN returns it.
  int STATUS = 0;
};

inline RunState RS;

}  // namespace korvex
