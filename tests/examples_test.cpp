// Every bundled example deck runs without any typing to a complete report.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/decks.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_deck.h"

namespace korvex {
namespace {

// One row of the table at the end: a deck and what its report must contain.
struct Example {
  const char* deck;
  int solutions;        // one per dimensionality
  const char* weights;  // a section the model must list, or ""
};

// Adds no state of its own; it only ties the test body to the Example rows.
class Examples : public ::testing::TestWithParam<Example> {};

TEST_P(Examples, RunToACompleteReport) {
  const Example& e = GetParam();
  const test::RunResult r = test::runDeck(test::exampleDeck(e.deck));
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string& rep = r.report;
  EXPECT_EQ(test::occurrences(rep, "CONFIGURATION DERIVED IN"), e.solutions);
  EXPECT_EQ(test::occurrences(rep, "STRESS AND SQUARED CORRELATION (RSQ) IN DISTANCES"), e.solutions);
  // Sections of every solution in their order.
  size_t at = 0;
  // at is not reset between solutions, so the search moves forward through the report and the
  // sections of the second solution must follow those of the first.
  for (int s = 0; s < e.solutions; ++s) {
    for (const char* section : {"ITERATION HISTORY FOR THE", "KRUSKAL'S STRESS FORMULA", "CONFIGURATION DERIVED IN"}) {
      const size_t p = rep.find(section, at);
      ASSERT_NE(p, std::string::npos) << section << " of solution " << s + 1;
      at = p;
    }
    // An empty string means that no section is required. Otherwise the search starts at the
    // configuration heading just found, so the weights must come after it.
    if (*e.weights != '\0') {
      const size_t p = rep.find(e.weights, at);
      ASSERT_NE(p, std::string::npos) << e.weights;
    }
  }
  // The fit lines parse as numbers.
  // Overall lines of the whole data ("STRESS = ... RSQ = ...") or of a matrix ("OVERALL  s  r").
  const std::regex stress(
      R"((STRESS =\s*[0-9]*\.[0-9]{3}\s+(AND )?RSQ =\s*-?[0-9]*\.[0-9]{3})|(\n   OVERALL\s+[0-9]*\.[0-9]{3}\s+-?[0-9]*\.[0-9]{3}\n))");
  int fits = 0;
  for (std::sregex_iterator it(rep.begin(), rep.end(), stress), end; it != end; ++it) ++fits;
  // A lower bound, because a report may hold both kinds of line and several matrices. A value
  // without three decimals does not match and is not counted.
  EXPECT_GE(fits, e.solutions);
  // The blank after "inf" keeps ordinary words that begin with these letters from matching.
  for (const char* bad : {"NaN", "nan", "Inf", "inf "}) EXPECT_EQ(rep.find(bad), std::string::npos) << bad;
  EXPECT_NE(r.screen.find(" KORVEX END"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Decks, Examples,
                         ::testing::Values(Example{"wish-o32.dek", 2, ""},
                                           Example{"helm-w32.dek", 2, " SUBJECT WEIGHTS"},
                                           Example{"helm-g2.dek", 1, "GENERAL EUCLIDEAN MODEL:    SUBJECT  16"},
                                           Example{"morse-a32.dek", 2, " STIMULUS WEIGHTS"},
                                           Example{"morse-er2.dek", 1, ""}, Example{"breakfast-o32.dek", 2, ""},
                                           Example{"kinship-missing-i2.dek", 1, ""},
                                           Example{"synthetic-q2.dek", 1, " STIMULUS WEIGHTS"}),
                         [](const ::testing::TestParamInfo<Example>& i) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "helm-w32.dek" becomes "helm_w32".
                           std::string n = i.param.deck;
                           n = n.substr(0, n.find('.'));
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// The rows above go through runDeck; this one goes through runExe, so the same deck is also tried
// by that route.
TEST(Examples, TheReadmeInvocationRunsTheExecutable) {
  const test::RunResult r = test::runExe(test::exampleDeck("wish-o32.dek"));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.report.find("CONFIGURATION DERIVED IN  2  DIMENSIONS"), std::string::npos);
}

}  // namespace
}  // namespace korvex
