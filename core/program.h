// The program's name lines, shared by the banner of the run and the title
// page of every problem.
#pragma once

#include <string_view>

namespace korvex {

// The program's version, as the banner and --version show it.
inline constexpr std::string_view VERSION = "84.1";

// The 72-character credit line: written under the banner and again on the
// title page of every problem.
inline constexpr std::string_view CREDIT = "KORVEX PROJECT  *  MULTIDIMENSIONAL SCALING BY ALTERNATING LEAST SQUARES";

}  // namespace korvex
