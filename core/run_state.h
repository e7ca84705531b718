// State that lives for one whole run of the program (across the problems of
// a deck), as opposed to the parameter block, which every problem refills.
// It lives in the run (core/run.h).
#pragma once

namespace korvex {

struct RunState {
  bool LINTWARNED = false;  // the negative-slope warning of the linear interval fit has been written
  // Exit status of the run. A stage that ends the run after a fatal error by
  // returning IEND = 1 (or IERR = 1) sets it to 1, so the run does not end
  // with the status of success; MAIN returns it.
  int STATUS = 0;
};

}  // namespace korvex
