// The message for a problem that does not fit the work area of the run.
//
// memoryMessage(NREQ): to the report and then the screen, the fatal error
// with the number of words the problem needs (NREQ) as the build's capacity
// to set (the DIMENSION and DATA lines) and as the command line's work area
// (--work-area WORDS or -w WORDS); then RS.STATUS = 1. The number fills its
// I7 fields and widens them only when it has more than seven digits, so no
// size ever prints as asterisks. NREQ = INT_MAX, the size the control-card
// reader gives a problem whose counts do not fit 32-bit arithmetic, says that
// the problem needs more than that and that no work area holds it.
#pragma once

namespace korvex {

void memoryMessage(int NREQ);

}  // namespace korvex
