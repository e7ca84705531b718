// Reads the control cards of the next problem of the deck (unit DECK): the
// title card and the three parameter cards. Resets the parameter block PB,
// applies the defaults, corrects inconsistent options with a warning, writes
// the title page and the option listing to the report, opens the punch file
// when NPH >= 1, and lays out the work area (computePointers).
//
// Outputs: IEND = 0 when a problem was read; NREQ is then the number of words
// it needs, computed in 64-bit arithmetic, so that it is true also for a
// problem whose counts do not fit 32-bit integers. IEND = 1 when the run ends:
// an end card, the end of the deck before a title card (the normal end of
// the job, with its message in the report), or a fatal error after which
// RS.STATUS is 1; NREQ is then not set.
//
// Options the run cannot carry out as punched are corrected with a warning
// (report and screen, then a pause) written where the option is listed; the
// listing shows the value the run uses. Negative NPH, INITX, INITXC, INITW
// and INITWS become 0, a negative MAXIT the default 30.
//
// Unreadable parameter cards and a deck that ends inside a problem's control
// cards end the run with an input error naming the file, the line, the card
// and the field (it does not return). The decisions taken for doubtful
// inputs are listed in STEP0.cpp.
#pragma once

#include <cstdint>

namespace korvex {

void STEP0(std::int64_t& NREQ, int& IEND);

}  // namespace korvex
