// The streamed results document: for every approved deck it is the
// document built as one tree (tests/support/results_tree.h, the writer it
// replaced) in everything but whitespace, each per-cell array on one line;
// its numbers are the JSON library's texts of the same values; --json-cells
// and Options::cells leave out the arrays they name and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "core/run.h"
#include "korvex/korvex.h"
#include "session/results_json.h"
#include "tests/support/decks.h"
#include "tests/support/plane_deck.h"
#include "tests/support/results_tree.h"
#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Whether the two values have the same kinds throughout (a float written
// as 1.0 stays a float, an integer an integer).
bool sameTypes(const json& a, const json& b) {
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_object()) {
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
      if (i.key() != j.key() || !sameTypes(*i, *j)) return false;
  } else if (a.is_array()) {
    for (size_t k = 0; k < a.size(); ++k)
      if (!sameTypes(a[k], b[k])) return false;
  }
  return true;
}

// The document without the per-cell arrays `cells` leaves out.
json withCells(json doc, ResultsCells cells) {
  for (json& p : doc["problems"])
    for (json& s : p["solutions"]) {
      if (cells != ResultsCells::All) s.erase("fit_cells");
      if (cells == ResultsCells::None) s.erase("cells");
    }
  return doc;
}

Names namesOf(const fs::path& deck) {
  Names names;
  std::string error;
  const fs::path labels = fs::path(deck).replace_extension(".labels");
  if (fs::exists(labels)) {
    EXPECT_TRUE(readNames(labels.string(), names, error)) << error;
  }
  return names;
}

Analysis analysisOf(const std::string& deckText, ResultsCells cells = ResultsCells::All) {
  Options options;
  options.workArea = MAXSIZ;
  options.deckName = "deck.dek";
  options.cells = cells;
  return korvex::runDeck(deckText, options);
}

// Every line that opens a per-cell array closes it.
void expectArraysOnOneLine(const std::string& text, const std::string& tag) {
  std::istringstream in(text);
  int arrays = 0;
  for (std::string line; std::getline(in, line);) {
    for (const char* key : {"\"row\": [", "\"column_point\": [", "\"observed\": [", "\"disparity\": ["}) {
      if (line.find(key) == std::string::npos) continue;
      ++arrays;
      EXPECT_TRUE(line.ends_with("]") || line.ends_with("],")) << tag << ": " << line.substr(0, 80);
    }
  }
  EXPECT_GT(arrays, 0) << tag;
}

TEST(ResultsStream, EveryApprovedDeckGivesTheTreeDocumentButForWhitespace) {
  int decks = 0;
  for (const char* folder : {"examples", "tests/data/decks", "tests/data/variants"}) {
    for (const auto& e : fs::directory_iterator(fs::path(KORVEX_SOURCE_DIR) / folder)) {
      if (e.path().extension() != ".dek") continue;
      const std::string tag = std::string(folder) + "/" + e.path().filename().string();
      const std::string deck = test::readFile(e.path());
      const Names names = namesOf(e.path());
      const Analysis a = analysisOf(deck);
      const json tree = test::treeDocument(a.problems, names, "deck.dek", a.status);
      const std::string text = resultsText(a.problems, names, "deck.dek", a.status);
      const json streamed = json::parse(text);
      EXPECT_EQ(streamed, tree) << tag;
      EXPECT_TRUE(sameTypes(streamed, json::parse(tree.dump()))) << tag;
      if (a.status == 0) expectArraysOnOneLine(text, tag);
      for (const ResultsCells cells : {ResultsCells::Observed, ResultsCells::None}) {
        const json expected = withCells(tree, cells);
        EXPECT_EQ(json::parse(resultsText(a.problems, names, "deck.dek", a.status, cells)), expected) << tag;
        // A run that keeps only those cells gives the same document.
        const Analysis kept = analysisOf(deck, cells);
        EXPECT_EQ(json::parse(resultsText(kept.problems, names, "deck.dek", kept.status, cells)), expected) << tag;
        for (const ProblemResults& p : kept.problems) {
          EXPECT_EQ(p.observations.empty(), cells == ResultsCells::None) << tag;
          for (const SolutionResults& s : p.solutions) {
            EXPECT_TRUE(s.fitDisparities.empty() && s.fitDistances.empty()) << tag;
            if (cells == ResultsCells::None) {
              EXPECT_TRUE(s.disparities.empty() && s.distances.empty()) << tag;
            }
          }
        }
      }
      ++decks;
    }
  }
  EXPECT_GE(decks, 40);
}

TEST(ResultsStream, TheLibrarysDocumentChoosesItsCells) {
  const Analysis a = analysisOf(test::exampleDeck("wish-o32.dek"));
  const json all = json::parse(resultsDocument(a));
  EXPECT_TRUE(all["problems"][0]["solutions"][0].contains("fit_cells"));
  EXPECT_EQ(json::parse(resultsDocument(a, {}, ResultsCells::Observed)), withCells(all, ResultsCells::Observed));
  EXPECT_EQ(json::parse(resultsDocument(a, {}, ResultsCells::None)), withCells(all, ResultsCells::None));
}

// A document whose per-cell arrays are split into blocks is the same text
// with one thread, with threads of its own, and with pieces run in any
// order (one after another, too): large matrices (19,900 cells, three
// blocks an array), and many small ones (an array a block, more blocks
// than the writer queues at once).
TEST(ResultsStream, TheCellBlocksJoinInOrderWhateverTheThreads) {
  Options options;
  options.workArea = 0;
  const fs::path dir = test::makeTempDir("korvex-blocks-");
  const RunPieces backwards = [](int count, const std::function<void(int)>& piece) {
    for (int b = count - 1; b >= 0; --b) piece(b);
  };
  for (const auto& [shape, size] :
       {std::pair{test::PlaneDeckShape{.n = 200, .ns = 2, .maxit = 2}, size_t{1000000}},
        std::pair{test::PlaneDeckShape{.n = 6, .ns = 450, .maxit = 2}, size_t{100000}}}) {
    const Analysis a = korvex::runDeck(test::planeDeck(shape), options);
    ASSERT_EQ(a.status, 0) << a.fatal;
    const auto written = [&](const char* name, int threads, const RunPieces& pieces) {
      std::string error;
      const fs::path file = dir / name;
      EXPECT_TRUE(writeResultsFile(file.string(), a.problems, Names{}, "deck.dek", 0, ResultsCells::All, threads,
                                   error, pieces))
          << error;
      return test::readFile(file);
    };
    const std::string one = written("one.json", 1, {});
    EXPECT_GT(one.size(), size) << shape.n;
    EXPECT_EQ(written("threads.json", 8, {}), one) << shape.n;
    EXPECT_EQ(written("backwards.json", 5, backwards), one) << shape.n;
    EXPECT_EQ(resultsText(a.problems, Names{}, "deck.dek", 0), one) << shape.n;
    EXPECT_TRUE(json::accept(one)) << shape.n;
  }
  fs::remove_all(dir);
}

// The text reads back as the double realNumber holds, in the JSON
// library's layout (a float with a point or an exponent), and is no longer
// than the library's text of that double.
void expectLibraryText(float x) {
  std::string text;
  appendReal(text, x);
  const json library = realNumber(x);
  if (library.is_null()) {
    ASSERT_EQ(text, "null");
    return;
  }
  const json back = json::parse(text);
  ASSERT_TRUE(back.is_number_float()) << text;
  ASSERT_EQ(back.get<double>(), library.get<double>()) << text << " against " << library.dump();
  ASSERT_LE(text.size(), library.dump().size()) << text;
}

TEST(ResultsStream, FloatsAreWrittenAsTheJsonLibraryWritesTheirDecimals) {
  for (const auto& [x, text] :
       {std::pair{0.1f, "0.1"}, std::pair{100.0f, "100.0"}, std::pair{-2.5f, "-2.5"}, std::pair{1.0e-5f, "1e-05"},
        std::pair{0.00012345679f, "0.00012345679"}, std::pair{9507272704.0f, "9507272704.0"},
        std::pair{3.4028235e38f, "3.4028235e+38"}, std::pair{2.3538713f, "2.3538713"}, std::pair{-0.0f, "-0.0"}}) {
    std::string written;
    appendReal(written, x);
    EXPECT_EQ(written, text);
  }
  constexpr float kMax = std::numeric_limits<float>::max();
  for (const float x :
       {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 100.0f, 1.0e15f, 1.0e16f, 123456789.0f, 1.0e-4f, 1.0e-5f, 0.00012345679f, kMax,
        -kMax, std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(), std::nanf(""), std::numeric_limits<float>::infinity()})
    expectLibraryText(x);
  // Both sides of every power of ten, where the layout changes.
  for (int e = -45; e <= 38; ++e) {
    const float p = std::pow(10.0f, static_cast<float>(e));
    for (float x = p, k = 0; k < 4; ++k) {
      expectLibraryText(x);
      expectLibraryText(-x);
      x = std::nextafter(x, kMax);
    }
    for (float x = p, k = 0; k < 4; ++k, x = std::nextafter(x, 0.0f)) expectLibraryText(x);
  }
  std::mt19937 bits(20270102);
  for (int k = 0; k < 2000000; ++k) {
    const std::uint32_t b = bits();
    float x;
    std::memcpy(&x, &b, sizeof x);
    expectLibraryText(x);
  }
}

// The command line's --json-cells: none and observed leave out the arrays
// they name; a value it does not know, or the option without --json, is a
// usage error.
TEST(ResultsStream, JsonCellsOnTheCommandLine) {
  test::TempDir dir;
  test::writeFile(dir / "wish.dek", test::exampleDeck("wish-o32.dek"));
  const Analysis a = analysisOf(test::exampleDeck("wish-o32.dek"));
  json all = json::parse(resultsDocument(a));
  for (const auto& [value, cells] : {std::pair{"all", ResultsCells::All}, std::pair{"observed", ResultsCells::Observed},
                                     std::pair{"none", ResultsCells::None}}) {
    const auto r =
        test::runShell(test::korvexCommand() + " -q --json wish.json --json-cells " + value + " wish.dek", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    json doc = json::parse(test::readFile(dir / "wish.json"));
    doc["deck"] = "";
    EXPECT_EQ(doc, withCells(all, cells)) << value;
  }
  for (const char* args : {"--json wish.json --json-cells some wish.dek", "--json-cells none wish.dek"}) {
    const auto r = test::runShell(test::korvexCommand() + " -q " + args, dir.path());
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("--json-cells"), std::string::npos) << args << r.err;
  }
}

}  // namespace
}  // namespace korvex
