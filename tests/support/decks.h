// Decks for whole-run tests, made from the bundled example decks: read one,
// change fields of its parameter cards, keep only the first matrices.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace korvex::test {

// The text of examples/<name>.
std::string exampleDeck(const std::string& name);

// A deck as card images (one string a line, no line ends) and back.
std::vector<std::string> cards(const std::string& deck);
std::string joinCards(const std::vector<std::string>& cards);

// A card of I4 fields, 0 punched as blanks.
std::string i4(std::initializer_list<int> fields);

// The lower triangle (rows 2 ... n, no diagonal) of the distances between
// the points (x[i], y[i]) of a plane, appended to `cards`: each row starts a
// card and takes `perCard` fields to a card, each printed by the printf
// conversion `field` (e.g. "%8.4f").
void appendPlaneDistances(std::vector<std::string>& cards, const std::vector<double>& x, const std::vector<double>& y,
                          const char* field, int perCard);

// Sets the I4 field `field` (1-based) of parameter card `card` (1, 2 or 3)
// of the first problem to `value`.
std::string setParameter(const std::string& deck, int card, int field, int value);

// Keeps the first `lines` data lines after the format card of the first
// problem and ends the deck with an END card.
std::string keepDataLines(const std::string& deck, int lines);

}  // namespace korvex::test
