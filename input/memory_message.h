// The message for a problem that does not fit the work area of the run.
//
// memoryMessage(NREQ, indexable): to the report and then the screen, the
// fatal error with the true need of the problem, NREQ words of 4 bytes, in
// words and in bytes; then RS.STATUS = 1. When the problem is indexable
// (every array of its layout within the program's 32-bit word indices, see
// regionsIndexable), the message names the remedies: the build's capacity
// to set (the DIMENSION and DATA lines) and the command line's work area
// (--work-area WORDS or -w WORDS). Otherwise it says that no work area holds
// the problem. The numbers fill their I7 fields and widen them only when
// they have more than seven digits, so no size ever prints as asterisks.
#pragma once

#include <cstdint>

namespace korvex {

void memoryMessage(std::int64_t NREQ, bool indexable = true);

}  // namespace korvex
