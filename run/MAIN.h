// The whole run: the console dialogue, the job loop over the problems of the
// deck, and the end. Files are opened in the current directory. Returns the
// exit status: 0 after a normal end, non-zero after a fatal error.
#pragma once

#include <iosfwd>
#include "core/program.h"

namespace korvex {


int MAIN(std::istream& in, std::ostream& out, bool terminal);

}  // namespace korvex
