// A problem given as values, as the cards and rows of a deck.
//
// givenProblem checks the problem (shapes, value ranges, option ranges) and
// refuses a malformed one with korvex::Error naming the field, the matrix
// and the cell; it then gives the values the control-card reader, the data
// reader and the start of each solution take in place of their records.
// deckText writes the same problem as a deck whose every value reads back
// as the very float given (data and starts in E16.8, nine significant
// digits), so that the deck and the values are analysed alike, bit for bit,
// and their reports differ at most in the deck's name.
//
// Missing cells (NaN) are given, and written, as -1.0E15, below every cutoff
// the problem may have.
#pragma once

#include <string>

#include "core/given_problem.h"
#include "korvex/korvex.h"

namespace korvex {

GivenProblem givenProblem(const Problem& problem);
std::string deckText(const GivenProblem& given);

}  // namespace korvex
