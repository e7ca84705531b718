// The whole run: the console dialogue, the job loop over the problems of the
// deck, and the end. Files are opened in the current directory. Returns the
// exit status: 0 after a normal end, non-zero after a fatal error.
#pragma once

#include <iosfwd>
#include <string>

namespace korvex {

// The 72-character credit line: written under the banner and again on the
// title page of every problem.
inline const std::string CREDIT = "KORVEX PROJECT  *  MULTIDIMENSIONAL SCALING BY ALTERNATING LEAST SQUARES";

int MAIN(std::istream& in, std::ostream& out, bool terminal);

}  // namespace korvex
