/*
 * Builds and edits deck texts for the tests. A deck is split into cards, changed by position and
 * joined again with a newline after every card, the last included.
 */
#include "tests/support/decks.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tests/support/run_deck.h"

namespace korvex::test {

std::string exampleDeck(const std::string& name) {
  const std::string text = readFile(std::filesystem::path(KORVEX_SOURCE_DIR) / "examples" / name);
  // An empty text counts as a missing deck, so a wrong name fails here and not later in a run.
  if (text.empty()) throw std::runtime_error("no example deck " + name);
  return text;
}

std::vector<std::string> cards(const std::string& deck) {
  std::vector<std::string> v;
  std::istringstream in(deck);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string joinCards(const std::vector<std::string>& c) {
  std::string s;
  for (const std::string& l : c) s += l + "\n";
  return s;
}

std::string i4(std::initializer_list<int> fields) {
  std::string s;
  for (int x : fields) {
    // Zero is punched as a blank field: {3, 0, 12} gives "   3      12". Values must fit in four
    // characters.
    const std::string f = x == 0 ? "" : std::to_string(x);
    s += std::string(4 - f.size(), ' ') + f;
  }
  return s;
}

void appendPlaneDistances(std::vector<std::string>& cards, const std::vector<double>& x, const std::vector<double>& y,
                          const char* field, int perCard) {
  const int n = static_cast<int>(x.size());
  for (int i = 1; i < n; ++i) {
    std::string card;
    for (int j = 0; j < i; ++j) {
      char text[32];
      std::snprintf(text, sizeof text, field, std::hypot(x[i] - x[j], y[i] - y[j]));
      card += text;
      // A row of the lower triangle ends its card even when it is not full: with perCard 2, three
      // distances take cards of two and one.
      if ((j + 1) % perCard == 0 || j + 1 == i) {
        cards.push_back(card);
        card.clear();
      }
    }
  }
}

std::string setParameter(const std::string& deck, int card, int field, int value) {
  std::vector<std::string> c = cards(deck);
  std::string& line = c.at(static_cast<size_t>(card));
  // Cards count from 0 but fields from 1, so field 3 starts at offset 8.
  const size_t at = static_cast<size_t>(4 * (field - 1));
  if (line.size() < at + 4) line.resize(at + 4, ' ');
  std::string v = std::to_string(value);
  v = std::string(4 - v.size(), ' ') + v;
  line.replace(at, 4, v);
  return joinCards(c);
}

std::string keepDataLines(const std::string& deck, int lines) {
  std::vector<std::string> c = cards(deck);
  // The five cards before the data stay, so lines = 3 keeps eight cards and then adds END.
  c.resize(static_cast<size_t>(5 + lines));
  c.push_back("END");
  return joinCards(c);
}

}  // namespace korvex::test
