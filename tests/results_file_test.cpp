// The results file: every example's document validates against the schema
// in doc/, and its configuration, weights, final SSTRESS, stress and RSQ are
// the values the report prints, digit for digit at the printed precision
// (both files are read). Collecting changes neither the report nor the
// screen. Numbers are the shortest decimals that read back as the same float.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/results.h"
#include "core/run.h"
#include "korvex/korvex.h"
#include "session/results_json.h"
#include "tests/support/decks.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_deck.h"
#include "tests/support/plane_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// One deck run twice: `run` is the dialogue's run, `analysis` the library's, and `doc` is parsed
// from the results text of `analysis`. The tests compare `doc` with the report in `run`, which is
// sound because collect expects both reports to be equal.
struct Collected {
  test::RunResult run;
  Analysis analysis;
  Names names;
  json doc;
};

// Uses the same problems, names, deck name and status that collect gives to resultsText, so the
// file on disk and c.doc describe the same run. On failure the reason is left in `error`.
bool writeDocument(const fs::path& file, const Collected& c, std::string& error) {
  return writeResultsFile(file.string(), c.analysis.problems, c.names, "deck.dek", c.run.status, ResultsCells::All, 0,
                          error);
}

// The labels file has the deck's stem: wish-o32.dek looks for examples/wish-o32.labels. A deck
// without one gets empty names, which is not an error.
Names exampleNames(const std::string& deck) {
  Names names;
  const fs::path labels = fs::path(KORVEX_SOURCE_DIR) / "examples" / (fs::path(deck).stem().string() + ".labels");
  std::string error;
  if (fs::exists(labels)) {
    EXPECT_TRUE(readNames(labels.string(), names, error)) << error;
  }
  return names;
}

// The dialogue's run of the deck, and the document of the library's run of
// the same deck (the collector works alike in both).
Collected collect(const std::string& deckText, const Names& names = {}) {
  // The analysis and the document start empty and are filled below, since both need the finished
  // run or its status.
  Collected c{test::runDeck(deckText), {}, names, {}};
  Options options;
  options.workArea = MAXSIZ;
  options.deckName = "deck.dek";
  c.analysis = korvex::runDeck(deckText, options);
  // The document is built from the library's problems but with the dialogue's status, so the two
  // runs must agree before anything else is compared.
  EXPECT_EQ(c.analysis.status, c.run.status);
  EXPECT_EQ(c.analysis.report, c.run.report);
  c.doc = json::parse(resultsText(c.analysis.problems, names, "deck.dek", c.run.status));
  return c;
}

// The newline that ends the text adds no empty last line, and blank lines inside it are kept, so
// indexes into the result follow the lines of the report.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Strips blanks only, not tabs or carriage returns. A line of blanks gives the empty string, which
// listedRows counts as a blank line.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The numbers of a listing row "number symbol x x x" after its symbol.
const std::regex kRow(R"(^\s*\d+\s+[A-Za-z]((?:\s+-?\d*\.\d+)+)\s*$)");

std::vector<std::string> tokens(const std::string& s) {
  std::vector<std::string> t;
  std::istringstream in(s);
  for (std::string x; in >> x;) t.push_back(x);
  return t;
}

// The rows of the listing whose heading line is `heading` (whole line,
// blanks at the ends ignored), from line `from` on: the consecutive rows
// after the heading, across blank lines and the COLUMN / ROW captions.
std::vector<std::vector<std::string>> listedRows(const std::vector<std::string>& ls, size_t from, size_t to,
                                                 const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  // A heading that is not found leaves k at `to`, the loop below does not run, and the empty
  // result makes expectTable fail on the number of rows.
  size_t k = from;
  while (k < to && trimmed(ls[k]) != heading) ++k;
  bool started = false;
  for (++k; k < to; ++k) {
    std::smatch m;
    if (std::regex_match(ls[k], m, kRow)) {
      // Group 1 spans all the numbers after the symbol, so a row "3 C 1.2345 -0.5678" becomes the
      // two texts 1.2345 and -0.5678. They stay text because their printed digits are what is
      // compared.
      rows.push_back(tokens(m[1].str()));
      started = true;
      continue;
    }
    const std::string t = trimmed(ls[k]);
    // Before the first row any line is passed over, such as captions under the heading. After it,
    // a line that is neither a row nor blank nor a caption ends the listing, so rows of the next
    // listing are not taken in.
    if (started && !(t.empty() || t == "COLUMN" || t == "ROW")) break;
  }
  return rows;
}

// A float of the document as the report's F editing writes it with d decimals.
std::string fixed(const json& x, int d) {
  // The value is read back as a float first, so the rounding to d decimals starts from the
  // single-precision number and not from the short decimal in the document.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(x.get<float>()));
  return buf;
}

// The precision is taken from the printed text itself: "0.123" has 5 characters with the point at
// index 1, so 5 - 1 - 1 = 3 decimals. This way a change of a listing's format needs no change
// here.
int decimals(const std::string& printed) {
  const size_t dot = printed.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(printed.size() - dot - 1);
}

// `skip` is the number of leading printed columns that are not in the table. With skip 1, a
// printed row of three numbers is matched with two table values. The ASSERTs leave this helper
// only; the caller goes on to its next table.
void expectTable(const json& table, const std::vector<std::vector<std::string>>& rows, size_t skip,
                 const std::string& what) {
  ASSERT_EQ(table.size(), rows.size()) << what;
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(table[i].size() + skip, rows[i].size()) << what << " row " << i + 1;
    for (size_t j = 0; j < table[i].size(); ++j)
      EXPECT_EQ(fixed(table[i][j], decimals(rows[i][j + skip])), rows[i][j + skip])
          << what << " row " << i + 1 << " column " << j + 1;
  }
}

// The last history line before the stop message of a solution's section.
std::string lastHistorySstress(const std::vector<std::string>& ls, size_t from, size_t to) {
  // Takes an iteration number, an SSTRESS with five decimals and an optional improvement, which
  // the first iteration does not have. Group 1 is the SSTRESS.
  static const std::regex history(R"(^\s+\d+\s+(-?\d*\.\d{5})(\s+-?\d*\.\d{5})?\s*$)");
  std::string last;
  for (size_t k = from; k < to; ++k) {
    std::smatch m;
    if (std::regex_match(ls[k], m, history)) last = m[1].str();
    // Stopping at the message keeps later listing lines of the same shape, an integer followed by
    // five-decimal numbers, from replacing the last SSTRESS.
    if (ls[k].find("ITERATIONS STOPPED BECAUSE") != std::string::npos ||
        ls[k].find("ITERATIONS TERMINATED BECAUSE") != std::string::npos)
      break;
  }
  // Without a history line this is empty, which no formatted number equals, so the caller's
  // comparison fails instead of passing unnoticed.
  return last;
}

// The overall stress and RSQ as the fit listing prints them (the listed
// figures end where those over the observed cells begin).
std::pair<std::string, std::string> overallFit(const std::vector<std::string>& ls, size_t from, size_t to) {
  // The overall fit is printed in one of three forms. The first two are final and return at once;
  // an OVERALL row of a table is remembered while the search goes on, so a later one of any form
  // takes its place.
  static const std::regex one(R"(^ STRESS = +(\S+) +RSQ = +(\S+)\s*$)");
  static const std::regex sentence(R"(^ OVERALL STRESS = *(\S+) AND RSQ = *(\S+)\s*$)");
  static const std::regex table(R"(^   OVERALL +(\S+) +(\S+)\s*$)");
  std::pair<std::string, std::string> found;
  for (size_t k = from; k < to; ++k) {
    std::smatch m;
    if (std::regex_match(ls[k], m, one) || std::regex_match(ls[k], m, sentence)) return {m[1].str(), m[2].str()};
    if (std::regex_match(ls[k], m, table)) found = {m[1].str(), m[2].str()};
    if (ls[k].find("CONFIGURATION DERIVED IN") != std::string::npos) break;
    // The test k > from lets the caller start at the OBSERVED CELLS ONLY heading itself to read
    // the figures under it. Started from the top of a solution, the search ends at that heading,
    // so the two sets of figures are not mixed.
    if (k > from && ls[k].rfind(" OBSERVED CELLS ONLY:", 0) == 0) break;
  }
  return found;
}

// Splits the report at its iteration history headings and compares each section with the solution
// at the same place in the document. It reads the first problem only, so the deck must hold a
// single problem; with more, the count of sections would not match.
void expectDocumentMatchesReport(const json& doc, const std::string& report) {
  const std::vector<std::string> ls = lines(report);
  std::vector<size_t> starts;
  for (size_t k = 0; k < ls.size(); ++k)
    if (ls[k].find("ITERATION HISTORY FOR THE") != std::string::npos) starts.push_back(k);
  // The end of the report closes the last section: two solutions give three entries, and solution
  // s runs from starts[s] to starts[s + 1].
  starts.push_back(ls.size());
  const json& solutions = doc["problems"][0]["solutions"];
  ASSERT_EQ(solutions.size() + 1, starts.size());
  for (size_t s = 0; s < solutions.size(); ++s) {
    SCOPED_TRACE("solution of " + std::to_string(solutions[s]["dimensions"].get<int>()) + " dimensions");
    const json& sol = solutions[s];
    const size_t a = starts[s], b = starts[s + 1];
    EXPECT_EQ(fixed(sol["sstress"], 5), lastHistorySstress(ls, a, b));
    // A solution without a fit, such as an abandoned one, has its SSTRESS compared and nothing
    // more, as there are no listings to read.
    if (!sol.contains("fit")) continue;
    const auto [stress, rsq] = overallFit(ls, a, b);
    // If the listing was not found, `stress` is empty, decimals gives 0 and the comparison fails
    // on the empty text.
    EXPECT_EQ(fixed(sol["fit"]["stress"], decimals(stress)), stress);
    EXPECT_EQ(fixed(sol["fit"]["rsq"], decimals(rsq)), rsq);
    // Looks for the heading at the very start of a line; ending at b means that this solution has
    // no separate figures for the observed cells.
    size_t observed = a;
    while (observed < b && ls[observed].rfind(" OBSERVED CELLS ONLY:", 0) != 0) ++observed;
    if (observed < b) {
      const auto [observedStress, observedRsq] = overallFit(ls, observed, b);
      EXPECT_EQ(fixed(sol["observed_fit"]["stress"], decimals(observedStress)), observedStress);
      EXPECT_EQ(fixed(sol["observed_fit"]["rsq"], decimals(observedRsq)), observedRsq);
    } else {
      // The document gives observed_fit even when the report has no such block, and its stress is
      // then that of the whole fit.
      EXPECT_EQ(sol["observed_fit"]["stress"], sol["fit"]["stress"]);
    }
    expectTable(sol["configuration"], listedRows(ls, a, b, "STIMULUS COORDINATES"), 0, "configuration");
    if (sol.contains("subject_weights")) {
      const json& w = sol["subject_weights"];
      // The first number of a printed subject row is the weirdness and the weights follow, hence
      // the skip of 1 for the weights and the separate check of the first column.
      const auto rows = listedRows(ls, a, b, "SUBJECT WEIGHTS");
      expectTable(w["weights"], rows, 1, "subject weights");
      // expectTable wants rows, so each weirdness value is wrapped in a row of one element, and so
      // is each first printed number.
      json weird = json::array();
      for (const json& x : w["weirdness"]) weird.push_back(json::array({x}));
      std::vector<std::vector<std::string>> firsts;
      for (const auto& r : rows) firsts.push_back({r.front()});
      expectTable(weird, firsts, 0, "weirdness");
      expectTable(w["flattened"], listedRows(ls, a, b, "FLATTENED SUBJECT WEIGHTS"), 0, "flattened weights");
    }
    if (sol.contains("stimulus_weights"))
      expectTable(sol["stimulus_weights"], listedRows(ls, a, b, "STIMULUS WEIGHTS"), 0, "stimulus weights");
  }
}

// Validates with the schema of doc/ through python3-jsonschema; the reason on failure.
std::string schemaErrors(const fs::path& document) {
  const fs::path script = fs::path(KORVEX_SOURCE_DIR) / "tests" / "validate_results.py";
  const fs::path schema = fs::path(KORVEX_SOURCE_DIR) / "doc" / "results.schema.json";
  // The validator's output goes beside the document, with errors of Python itself joined in by
  // 2>&1. A missing interpreter or module thus gives its text as the reason for the failure.
  const fs::path out = document.string() + ".validation";
  const std::string cmd = std::string(KORVEX_PYTHON) + " '" + script.string() + "' '" + schema.string() + "' '" +
                          document.string() + "' > '" + out.string() + "' 2>&1";
  // The command line goes through the shell. The paths are in single quotes, so blanks in them do
  // no harm, but a path with a single quote would break the command.
  const int rc = std::system(cmd.c_str());
  return rc == 0 ? std::string() : test::readFile(out) + " (status " + std::to_string(rc) + ")";
}

// The parameter is the file name of an example deck, from which the test derives the labels file
// and the name of the results file.
class ExampleResults : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleResults, ValidatesAgainstTheSchemaAndEqualsTheReport) {
  const std::string deck = GetParam();
  const Collected c = collect(test::exampleDeck(deck), exampleNames(deck));
  ASSERT_EQ(c.run.status, 0) << c.run.screen;
  // The documents stay in the build folder after the test, one for each deck stem, so a document
  // that fails can be looked at.
  const fs::path dir = fs::path(KORVEX_BINARY_DIR) / "results";
  fs::create_directories(dir);
  const fs::path file = dir / (fs::path(deck).stem().string() + ".json");
  std::string error;
  ASSERT_TRUE(writeDocument(file, c, error)) << error;
  // The schema check reads the file as written; the comparison with the report uses c.doc, parsed
  // from the text of the same problems.
  EXPECT_EQ(schemaErrors(file), "");
  expectDocumentMatchesReport(c.doc, c.run.report);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleResults,
                         ::testing::Values("breakfast-o32.dek", "helm-g2.dek", "helm-w32.dek", "kinship-missing-i2.dek",
                                           "morse-a32.dek", "morse-er2.dek", "synthetic-q2.dek", "wish-o32.dek"),
                         [](const auto& info) {
                           // GoogleTest allows letters, digits and underscores in these names, so
                           // breakfast-o32.dek becomes breakfast_o32. Two decks that differ only
                           // after the first point would get the same name, which is refused.
                           std::string n = info.param;
                           n = n.substr(0, n.find('.'));
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// collect has already compared the library's report with the dialogue's, so the equality with a
// plain run here ties all of them together. The screen is compared for the dialogue's runs, the
// only ones that keep one.
TEST(ResultsFile, CollectingLeavesTheReportAndTheScreenUnchanged) {
  for (const char* deck : {"helm-g2.dek", "breakfast-o32.dek", "kinship-missing-i2.dek"}) {
    const test::RunResult plain = test::runDeck(test::exampleDeck(deck));
    const Collected c = collect(test::exampleDeck(deck));
    EXPECT_EQ(c.run.report, plain.report) << deck;
    EXPECT_EQ(c.run.screen, plain.screen) << deck;
  }
}

TEST(ResultsFile, ParametersAreTheCorrectedValuesWithTheListingsLabels) {
  // The asymmetric model asked for symmetric data: the model becomes the
  // simple Euclidean one, with a warning that holds the new listing line.
  const std::string deck = test::setParameter(test::exampleDeck("wish-o32.dek"), 2, 1, 2);
  // Card 2, field 1 is set to 2, but the document must show the 0 the run went on with, not the
  // value on the card.
  const Collected c = collect(deck);
  ASSERT_EQ(c.run.status, 0) << c.run.screen;
  const json& p = c.doc["problems"][0];
  EXPECT_EQ(p["parameters"]["NWE"]["value"], 0);
  EXPECT_EQ(p["parameters"]["NWE"]["label"], "SIMPLE EUCLIDIAN MODEL (DEFAULT)");
  EXPECT_EQ(p["parameters"]["NWE"]["description"], "MODEL TYPE");
  EXPECT_EQ(p["parameters"]["NDTYP"]["label"], "ORDINAL");
  // The comparison is with the double 0.001. A float merely widened to double would be about
  // 0.00100000005 and fail, so this holds only if the document has the short decimal.
  EXPECT_EQ(p["parameters"]["EPSI"]["value"], 0.001);
  EXPECT_EQ(p["parameters"]["STMIN"]["value"], 0.005);
  EXPECT_EQ(p["parameters"]["NSIM"]["label"], "SYMMETRIC-SIMILARITY");
  // The second warning belongs to the 3-dimensional solution.
  ASSERT_EQ(p["warnings"].size(), 2u) << p["warnings"].dump(1);
  EXPECT_EQ(p["warnings"][0]["text"],
            "KORVEX WARNING:  INCONSISTENT CONTROL PARAMETERS.\nTHE ASYMMETRIC MODEL REQUIRES ASYMMETRIC DATA.\n"
            "THE MODEL HAS BEEN CHANGED AS FOLLOWS\nNWE  - MODEL TYPE                                  0   SIMPLE "
            "EUCLIDIAN MODEL (DEFAULT)");
  // This warning was raised by the parameters, before any solution, so it has no dimensions key;
  // the next one belongs to a solution and has it.
  EXPECT_FALSE(p["warnings"][0].contains("dimensions"));
  EXPECT_EQ(p["warnings"][1]["dimensions"], 3);
  // 12 stimuli in 3 dimensions give 36 parameters, and 12 * 11 / 2 = 66 observations. The rfind at
  // position 0 asks that the text begins with this line.
  EXPECT_EQ(
      p["warnings"][1]["text"].get<std::string>().rfind("KORVEX WARNING:   36 PARAMETERS,   66 OBSERVATIONS\n", 0), 0u);
}

TEST(ResultsFile, TextsOfTheReportAreItsCodePageCharactersInUtf8) {
  std::string deck = test::exampleDeck("wish-o32.dek");
  // Four bytes replace four, so nothing after them on the title card moves to another column.
  deck.replace(0, 4, "CAF\x82");  // e acute in code page 437
  const Collected c = collect(deck);
  // Five bytes are compared for four characters, as the accented letter takes two bytes in UTF-8.
  // The report keeps the single byte 0x82, as the next check shows.
  EXPECT_EQ(c.doc["problems"][0]["title"].get<std::string>().substr(0, 5), "CAF\xC3\xA9");
  EXPECT_NE(c.run.report.find("CAF\x82"), std::string::npos);
}

TEST(ResultsFile, StopCodesNameTheRuleThatEndedTheIterations) {
  // MAXIT = 1 stops at the first iteration; a huge EPSI at the second.
  const std::string wish = test::exampleDeck("wish-o32.dek");
  // Card 2, field 5 is MAXIT.
  const Collected one = collect(test::setParameter(wish, 2, 5, 1));
  const json& s = one.doc["problems"][0]["solutions"][0];
  EXPECT_EQ(s["stop"]["code"], "maximum_iterations");
  EXPECT_EQ(s["stop"]["text"], "KORVEX MESSAGE:  ITERATIONS STOPPED BECAUSE\nTHIS IS ITERATION   1");
  ASSERT_EQ(s["history"].size(), 1u);
  // The first iteration has no earlier SSTRESS to improve on, so the key is left out and not
  // written as zero.
  EXPECT_FALSE(s["history"][0].contains("improvement"));
  EXPECT_EQ(s["sstress"], s["history"][0]["sstress"]);
}

// Abandoning ends one solution and not the run: the status is 0, and the solution that follows in
// the same problem still stops normally and has its configuration.
TEST(ResultsFile, AnAbandonedSolutionKeepsItsHistoryAndHasNoListings) {
  const Collected c = collect(test::readFile(fs::path(KORVEX_SOURCE_DIR) / "tests" / "data" / "zero-weights.dek"));
  ASSERT_EQ(c.run.status, 0) << c.run.screen;
  const json& sols = c.doc["problems"][0]["solutions"];
  ASSERT_EQ(sols.size(), 2u);
  EXPECT_EQ(sols[0]["dimensions"], 3);
  EXPECT_EQ(sols[0]["stop"]["code"], "abandoned");
  EXPECT_EQ(sols[0]["stop"]["text"],
            "KORVEX WARNING:    COMPUTATIONS INTERRUPTED.\nA DIMENSION HAS ONLY ZERO WEIGHTS. SOLUTION SKIPPED");
  // The iterations done before the interruption are kept, while the results that come from a
  // finished solution are left out.
  EXPECT_FALSE(sols[0]["history"].empty());
  EXPECT_FALSE(sols[0].contains("configuration"));
  EXPECT_EQ(sols[1]["stop"]["code"], "small_improvement");
  EXPECT_TRUE(sols[1].contains("configuration"));
  // The interruption is among the warnings, with its solution.
  bool listed = false;
  // value() gives 0 for a warning without a dimensions key, so such a warning is passed over and
  // does not throw.
  for (const json& w : c.doc["problems"][0]["warnings"])
    listed = listed || (w.value("dimensions", 0) == 3 && w["text"] == sols[0]["stop"]["text"]);
  EXPECT_TRUE(listed) << c.doc["problems"][0]["warnings"].dump(1);
}

TEST(ResultsFile, CellsAreTheObservedCellsOnly) {
  // Kinship: cells below the cutoff 30 are missing; rectangular data keep
  // only row stimuli against column stimuli.
  const Collected kin = collect(test::exampleDeck("kinship-missing-i2.dek"));
  const json& cells = kin.doc["problems"][0]["solutions"][0]["cells"][0];
  // 105 = 15 * 14 / 2 is the full count of cells below the diagonal for 15 stimuli; with some
  // missing there must be fewer.
  EXPECT_LT(cells["data"].size(), 105u);
  for (const json& x : cells["data"]) EXPECT_GE(x.get<float>(), 30.0f);
  // Row above column means that each pair is given once, from the lower triangle, and the diagonal
  // is left out.
  for (size_t k = 0; k < cells["row"].size(); ++k) EXPECT_GT(cells["row"][k], cells["column"][k]);

  const Collected brk = collect(test::exampleDeck("breakfast-o32.dek"));
  const json& rect = brk.doc["problems"][0]["solutions"][0]["cells"][0];
  // Nothing is missing here, so all 42 * 15 = 630 cells of the rectangle are expected.
  EXPECT_EQ(rect["data"].size(), 42u * 15u);
  for (size_t k = 0; k < rect["row"].size(); ++k) {
    // Rows and columns are each numbered from their own first stimulus. Numbers running on over
    // all 57 stimuli would pass one of these two limits.
    EXPECT_LE(rect["row"][k].get<int>(), 42);
    EXPECT_LE(rect["column"][k].get<int>(), 15);
  }
}

TEST(ResultsFile, RealsAreTheShortestDecimalsOfTheFloats) {
  struct Case {
    float x;
    const char* text;
  };
  // 1/3 needs eight digits to be told from its neighbours, while 0.0044999998f is the float
  // nearest to 0.0045 and needs two. A whole number keeps its ".0" so that it stays a real in the
  // document.
  for (const Case& c : {Case{0.1f, "0.1"}, Case{1.0f / 3.0f, "0.33333334"}, Case{-2.5f, "-2.5"}, Case{1.0f, "1.0"},
                        Case{0.0044999998f, "0.0045"}, Case{3.4028235e38f, "3.4028235e+38"}, Case{1.0e-8f, "1e-08"}})
    EXPECT_EQ(realNumber(c.x).dump(), c.text);
  // JSON has no NaN and no infinity, so both are written as null.
  EXPECT_TRUE(realNumber(std::nanf("")).is_null());
  EXPECT_TRUE(realNumber(INFINITY).is_null());
  // Read back as float, every written value is the float itself.
  std::uint32_t bits = 0x3f800000u;
  // Walks through float bit patterns from 1.0f on. The unsigned product wraps modulo 2^32, which
  // is well defined, and the sequence does not repeat within the 20000 steps, so both signs and
  // widely different exponents come up on every run alike.
  for (int k = 0; k < 20000; ++k, bits = bits * 1664525u + 1013904223u) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    // Patterns that are NaN or infinity are passed over; they are written as null and cannot be
    // read back.
    if (!std::isfinite(x)) continue;
    const std::string text = realNumber(x).dump();
    float back = 0.0f;
    // The text is parsed straight to float. Going through double would round twice and could hide
    // or cause a difference in the last bit.
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Comparing the bytes also tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0) << text;
  }
}

TEST(ResultsFile, NamesAreReadStimuliFirstThenSubjectsAfterTheSeparator) {
  const fs::path dir = test::makeTempDir("korvex-names-");
  struct Case {
    const char* text;
    std::vector<std::string> stimuli, subjects;
    bool ok;
  };
  // The cases fix the rules: a carriage return and blanks at the ends of a line are dropped,
  // blanks inside a name are kept, empty lines at the end are no names, an empty file is valid,
  // and a second separator is an error.
  const Case cases[] = {
      {"Red\nGreen\r\nBlue\n\n\n", {"Red", "Green", "Blue"}, {}, true},
      {"a b\n  c  \n--\nS1\nS2\n", {"a b", "c"}, {"S1", "S2"}, true},
      {"x\n--\ny\n--\nz\n", {}, {}, false},
      {"", {}, {}, true},
  };
  for (const Case& c : cases) {
    test::writeFile(dir / "names.txt", c.text);
    Names n;
    std::string error;
    EXPECT_EQ(readNames((dir / "names.txt").string(), n, error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find("LINE 4"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(n.stimuli, c.stimuli) << c.text;
    EXPECT_EQ(n.subjects, c.subjects) << c.text;
  }
  Names n;
  std::string error;
  EXPECT_FALSE(readNames((dir / "absent.txt").string(), n, error));
  EXPECT_NE(error.find("absent.txt"), std::string::npos);
  fs::remove_all(dir);
}

// Every approved deck (examples, test decks, variants) gives a document
// that validates, with one solution entry per solution the report shows.
TEST(ResultsFile, EveryApprovedDeckGivesAValidDocument) {
  const fs::path dir = fs::path(KORVEX_BINARY_DIR) / "results" / "approved";
  fs::create_directories(dir);
  // The file names are gathered, each in quotes, so that the validator is started once for all
  // documents and not once for each deck.
  std::string files;
  int count = 0;
  for (const char* folder : {"examples", "tests/data/decks", "tests/data/variants"}) {
    for (const auto& e : fs::directory_iterator(fs::path(KORVEX_SOURCE_DIR) / folder)) {
      if (e.path().extension() != ".dek") continue;
      const Collected c = collect(test::readFile(e.path()));
      // The folder is part of the name because decks in different folders may share a stem. The
      // slashes become dashes to keep all the files in one folder: tests/data/decks gives
      // tests-data-decks-<stem>.
      std::string tag = std::string(folder) + "-" + e.path().stem().string();
      std::replace(tag.begin(), tag.end(), '/', '-');
      const fs::path file = dir / (tag + ".json");
      std::string error;
      ASSERT_TRUE(writeDocument(file, c, error)) << error;
      files += " '" + file.string() + "'";
      ++count;
      // Counts over all problems of the deck. Solutions without a configuration are left out,
      // because the report prints no CONFIGURATION DERIVED IN heading for them.
      size_t shown = 0;
      for (const json& p : c.doc["problems"])
        for (const json& sol : p["solutions"]) shown += sol.contains("configuration") ? 1 : 0;
      EXPECT_EQ(shown, static_cast<size_t>(test::occurrences(c.run.report, "CONFIGURATION DERIVED IN"))) << tag;
    }
  }
  // A wrong or empty folder would leave nothing to check and the test would pass; the lower limit
  // prevents that.
  EXPECT_GE(count, 40);
  const fs::path out = dir / "validation.txt";
  const std::string cmd = std::string(KORVEX_PYTHON) + " '" + KORVEX_SOURCE_DIR + "/tests/validate_results.py' '" +
                          KORVEX_SOURCE_DIR + "/doc/results.schema.json'" + files + " > '" + out.string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << test::readFile(out);
}

TEST(ResultsFile, AnExistingFileIsReplacedWholeAndNothingElseIsLeft) {
  test::TempDir dir;
  test::writeFile(dir / "out.json", "old contents");
  std::string error;
  // An empty list of problems is enough here and still makes a complete document, the same text
  // that resultsText returns.
  ASSERT_TRUE(writeResultsFile((dir / "out.json").string(), {}, Names{}, "deck.dek", 0, ResultsCells::All, 0, error))
      << error;
  EXPECT_EQ(test::readFile(dir / "out.json"), resultsText({}, Names{}, "deck.dek", 0));
  // One entry in the folder shows that no temporary or backup file stays beside the results.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // The writer does not create missing folders; it fails and names the path.
  EXPECT_FALSE(writeResultsFile((dir / "no-such-folder" / "out.json").string(), {}, Names{}, "deck.dek", 0,
                                ResultsCells::All, 0, error));
  EXPECT_NE(error.find("no-such-folder/out.json"), std::string::npos) << error;
}

// The command line: --json writes the document, --labels puts the names in.
TEST(ResultsOption, JsonWithLabelsWritesTheNamedDocument) {
  test::TempDir dir;
  test::writeFile(dir / "wish.dek", test::exampleDeck("wish-o32.dek"));
  const std::string labels = test::readFile(fs::path(KORVEX_SOURCE_DIR) / "examples" / "wish-o32.labels");
  test::writeFile(dir / "wish.labels", labels);
  // No report name is given, so the report goes to KORVEX.OUT, which is read at the end of the
  // test.
  const auto r =
      test::runShell(test::korvexCommand() + " -q --json wish.json --labels wish.labels wish.dek", dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const json doc = json::parse(test::readFile(dir / "wish.json"));
  EXPECT_EQ(doc["format"], "korvex-results");
  EXPECT_EQ(doc["status"], 0);
  EXPECT_EQ(doc["deck"], "wish.dek");
  const json& stimuli = doc["problems"][0]["stimuli"];
  ASSERT_EQ(stimuli.size(), 12u);
  std::istringstream names(labels);
  // The labels file is read line by line next to the stimuli, so this checks the order of the
  // names as well as their text.
  for (const json& s : stimuli) {
    std::string name;
    std::getline(names, name);
    EXPECT_EQ(s["name"], name);
  }
  EXPECT_EQ(doc["problems"][0]["solutions"].size(), 2u);
  EXPECT_EQ(schemaErrors(dir / "wish.json"), "");
  // The report is the one of a run without the option.
  const test::RunResult plain = test::runDeck(test::exampleDeck("wish-o32.dek"));
  EXPECT_EQ(test::readFile(dir / "KORVEX.OUT"), plain.report);
}

TEST(ResultsOption, RefusesToWriteOverTheDeckTheReportTheLabelsOrTheRunsFiles) {
  struct Case {
    const char* args;
    const char* kept;  // the file that must stay as it was
  };
  // In the second case the results would go to the report, out.txt, which does not exist
  // beforehand, so the deck is the file compared. The other cases name a file that is there before
  // the run.
  for (const Case& c :
       {Case{"--json wish.dek wish.dek", "wish.dek"}, Case{"--json out.txt wish.dek out.txt", "wish.dek"},
        Case{"--json names.txt --labels names.txt wish.dek", "names.txt"}, Case{"--json NPLT wish.dek", "NPLT"},
        Case{"--json fort.8 wish.dek", "fort.8"}}) {
    test::TempDir dir;
    test::writeFile(dir / "wish.dek", test::exampleDeck("wish-o32.dek"));
    test::writeFile(dir / "names.txt", "A\n");
    test::writeFile(dir / "NPLT", "punch\n");
    test::writeFile(dir / "fort.8", "data\n");
    const std::string before = test::readFile(dir / c.kept);
    const auto r = test::runShell(test::korvexCommand() + " -q " + c.args, dir.path());
    // The refusal is a failure of the run, status 1; a wrong command line gives 2, as in the next
    // test.
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.out.find("IT IS NOT WRITTEN, SO THAT THE FILE IS KEPT."), std::string::npos) << c.args << r.out;
    EXPECT_EQ(test::readFile(dir / c.kept), before) << c.args;
  }
}

TEST(ResultsOption, LabelsWithoutJsonIsAUsageError) {
  test::TempDir dir;
  // The folder holds neither names.txt nor wish.dek, so the message about --json shows that the
  // options are checked before any file is looked for.
  const auto r = test::runShell(test::korvexCommand() + " --labels names.txt wish.dek", dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--json"), std::string::npos) << r.err;
}

// A results file that cannot be written whole (a device that is full): the
// run ends with status 1, naming the file and the reason, after the blocks
// of cells have been formatted in threads; the report is complete.
TEST(ResultsOption, AResultsFileOnAFullDeviceEndsTheRunWithItsReason) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  test::TempDir dir;
  const std::string deck = test::planeDeck({.n = 200, .ns = 2, .maxit = 2});
  test::writeFile(dir / "plane.dek", deck);
  // /dev/full fails each write with ENOSPC. The link gives it a name in the run's folder, and the
  // expected reason shows that the writing reaches the device through the link instead of putting
  // a new file in its place.
  fs::create_symlink("/dev/full", dir / "full.json");
  // Both runs share these options, so their reports can differ through --json alone.
  const std::string run = test::korvexCommand() + " -q --threads 4 -w 400000 ";
  const auto r = test::runShell(run + "--json full.json plane.dek plane.out", dir.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("THE RESULTS FILE CANNOT BE WRITTEN:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("THE FILE full.json CANNOT BE WRITTEN: No space left on device."), std::string::npos) << r.out;
  // The same deck without --json must succeed, which shows that the status 1 above came from the
  // results file. Its report is then the measure for the first one.
  ASSERT_EQ(test::runShell(run + "plane.dek plain.out", dir.path()).status, 0);
  EXPECT_EQ(test::readFile(dir / "plane.out"), test::readFile(dir / "plain.out"));
}

TEST(ResultsOption, AFatalErrorStillWritesWhatWasFoundWithItsText) {
  test::TempDir dir;
  // With 20 data lines left, the deck ends before its data are complete, and the run fails after
  // the problem has begun.
  test::writeFile(dir / "short.dek", test::keepDataLines(test::exampleDeck("helm-w32.dek"), 20));
  const auto r = test::runShell(test::korvexCommand() + " -q --json short.json short.dek", dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  const json doc = json::parse(test::readFile(dir / "short.json"));
  EXPECT_EQ(doc["status"], 1);
  // The problem that failed is still in the document, with the error text under "fatal", and the
  // document must satisfy the schema in this state too.
  ASSERT_EQ(doc["problems"].size(), 1u);
  const std::string fatal = doc["problems"][0]["fatal"].get<std::string>();
  EXPECT_EQ(fatal.rfind("KORVEX FATAL ERROR:", 0), 0u) << fatal;
  // The error names the deck file given on the command line, since that is where the data ran out.
  EXPECT_NE(fatal.find("short.dek"), std::string::npos) << fatal;
  EXPECT_EQ(schemaErrors(dir / "short.json"), "");
}

}  // namespace
}  // namespace korvex
