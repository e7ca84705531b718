// For the tests of the threads: a deck run as runDeck runs it, but with
// every loop that may be split among the threads split whatever its size,
// so that the smallest decks take the threaded paths too.
#pragma once

#include <string_view>

#include "korvex/korvex.h"

namespace korvex {

Analysis runDeckSplittingEveryLoop(std::string_view deck, const Options& options);

}  // namespace korvex
