// The plot symbols of points, subjects and stimuli, shared by the listings
// and the character plots so that a letter names the same item in both: the
// 52 letters A ... Z, a ... z in turn, repeating after 52; for rectangular
// configurations the column stimuli (points 1 ... NCOL) in lower case and the
// row stimuli (points NCOL + 1 ... N) in upper case, each repeating after 26.
#pragma once

#include <string_view>

namespace korvex {

inline constexpr std::string_view kPlotSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Symbol of item i (1-based).
inline char plotSymbol(int i) { return kPlotSymbols[static_cast<size_t>((i - 1) % 52)]; }

// Symbol of point i of a rectangular configuration with NCOL column stimuli.
inline char rectangularSymbol(int i, int NCOL) {
  return i <= NCOL ? static_cast<char>('a' + (i - 1) % 26) : static_cast<char>('A' + (i - NCOL - 1) % 26);
}

}  // namespace korvex
