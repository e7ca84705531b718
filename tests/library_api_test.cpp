// The library's public API: a problem given as values gives the results of
// the deck that holds the same values, bit for bit, for every model and
// shape; analyses in threads of one process give the approved bytes; bad
// arguments and fatal errors come back as exceptions, never as an exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/parameters.h"
#include "korvex/korvex.h"
#include "tests/support/approved_decks.h"
#include "tests/support/run_deck.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Points on a known plane configuration (and, for weighted models, known
// weights), so the data are exactly those of a model the program fits.
std::vector<std::array<float, 2>> points(int n) {
  // A point depends only on its index, never on n, so points(9) is the start of points(10) and
  // every matrix built here uses the same plane layout. The last term is (i * i) % 7: for i = 3 it
  // is 9 % 7 = 2, which adds 0.1.
  std::vector<std::array<float, 2>> p;
  for (int i = 0; i < n; ++i)
    p.push_back({std::cos(0.9f * static_cast<float>(i)) * (1.0f + 0.1f * static_cast<float>(i)),
                 std::sin(1.3f * static_cast<float>(i)) + 0.05f * static_cast<float>(i * i % 7)});
  return p;
}

// Euclidean distance with one weight per axis. The weights multiply the squared differences, so
// they must not be negative, and 1, 1 gives the plain distance.
float distance(const std::array<float, 2>& a, const std::array<float, 2>& b, float w1, float w2) {
  const float d1 = a[0] - b[0], d2 = a[1] - b[1];
  return std::sqrt(w1 * d1 * d1 + w2 * d2 * d2);
}

Matrix squareMatrix(int n, float w1, float w2) {
  const auto p = points(n);
  Matrix m{n, n, std::vector<float>(static_cast<std::size_t>(n) * n)};
  // Cells are stored row by row. Those above the diagonal are 5 percent larger than their mirror
  // cells, so the matrix is not symmetric, and the Symmetric cases are given this same uneven
  // data.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      m.values[static_cast<std::size_t>(i) * n + j] =
          i == j ? 0.0f : distance(p[i], p[j], w1, w2) * (i > j ? 1.0f : 1.05f);
  return m;
}

Matrix rectangularMatrix(int rows, int cols) {
  const auto p = points(rows + cols);
  Matrix m{rows, cols, std::vector<float>(static_cast<std::size_t>(rows) * cols)};
  // The first cols points stand for the columns and the rest for the rows. For 7 x 5 the columns
  // are points 0 to 4 and row i is point 5 + i, so no point is compared with itself.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      m.values[static_cast<std::size_t>(i) * cols + j] = distance(p[cols + i], p[j], 1.0f, 1.0f);
  return m;
}

// One row of the model table. subjects is the number of data matrices that problemOf builds.
struct ModelCase {
  const char* name;
  Model model;
  Shape shape;
  Level level;
  int subjects;
};

Problem problemOf(const ModelCase& c) {
  Problem p;
  p.title = std::string("VALUES AGAINST A DECK: ") + c.name;
  p.model = c.model;
  p.shape = c.shape;
  p.level = c.level;
  p.maxDimensions = 3;
  p.minDimensions = 2;
  // Each subject weights the two axes differently: k = 0 gives 0.5 and 1.25, k = 1 gives 0.75 and
  // 1.125, k = 2 gives 1 and 1. A rectangular matrix ignores k, so a second subject of that shape
  // would only repeat the first.
  for (int k = 0; k < c.subjects; ++k) {
    const float w = 0.5f + 0.25f * static_cast<float>(k);
    p.matrices.push_back(c.shape == Shape::Rectangular ? rectangularMatrix(7, 5) : squareMatrix(10, w, 1.5f - w / 2));
  }
  if (c.shape == Shape::Rectangular) p.conditionality = Conditionality::Row;
  return p;
}

// The names become test names, so they must be unique and hold only letters, digits and
// underscores. Tests below also pick entries 0 and 3 by position: a single 10 x 10 matrix and the
// three-subject weighted case. Keep those two in place when adding models.
const ModelCase kModels[] = {
    {"euclidean_symmetric", Model::Euclidean, Shape::Symmetric, Level::Ordinal, 1},
    {"euclidean_asymmetric", Model::Euclidean, Shape::Asymmetric, Level::Interval, 1},
    {"euclidean_rectangular", Model::Euclidean, Shape::Rectangular, Level::Ordinal, 1},
    {"subject_weights", Model::SubjectWeights, Shape::Symmetric, Level::Ordinal, 3},
    {"stimulus_weights", Model::StimulusWeights, Shape::Asymmetric, Level::Ordinal, 2},
    {"both_weights", Model::BothWeights, Shape::Asymmetric, Level::Interval, 3},
    {"generalized", Model::Generalized, Shape::Symmetric, Level::Interval, 3},
    {"nominal_rows", Model::Euclidean, Shape::Asymmetric, Level::Nominal, 1},
};

class ValuesAgainstDeck : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ValuesAgainstDeck, GiveTheDecksResultsBitForBit) {
  Problem p = problemOf(GetParam());
  Matrix& m = p.matrices.front();
  // Row index 3, column index 1: element 31 of a 10 x 10 matrix, 16 of the 7 x 5 one. It is set
  // before deckOf reads the problem, so both runs get the same missing cell.
  m.values[static_cast<std::size_t>(m.cols) * 3 + 1] = std::nanf("");  // cell (4, 2) missing
  const Analysis values = fit(p);
  const Analysis deck = runDeck(deckOf(p));
  ASSERT_EQ(deck.status, 0) << deck.screen;
  EXPECT_EQ(values.report, deck.report);
  ASSERT_EQ(values.problems.size(), 1u);
  const ProblemResults& a = values.problem();
  const ProblemResults& b = deck.problem();
  // The loop below indexes both lists by the same s, so unequal sizes must stop the test here. An
  // empty list would let the loop pass without comparing anything.
  ASSERT_EQ(a.solutions.size(), b.solutions.size());
  ASSERT_FALSE(a.solutions.empty());
  for (std::size_t s = 0; s < a.solutions.size(); ++s) {
    // Exact comparison is intended for these results; a tolerance would defeat the test.
    EXPECT_EQ(a.solutions[s].finalSstress, b.solutions[s].finalSstress);
    EXPECT_EQ(a.solutions[s].configuration, b.solutions[s].configuration);
    EXPECT_EQ(a.solutions[s].subjectWeights, b.solutions[s].subjectWeights);
    EXPECT_EQ(a.solutions[s].stimulusWeights, b.solutions[s].stimulusWeights);
    EXPECT_EQ(a.solutions[s].disparities, b.solutions[s].disparities);
  }
  EXPECT_EQ(a.missing, b.missing);
  // Equal masks alone could both be blank; this shows that the missing cell was really noticed.
  EXPECT_TRUE(std::count(a.missing.begin(), a.missing.end(), true) >= 1);
}

INSTANTIATE_TEST_SUITE_P(Models, ValuesAgainstDeck, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& i) { return std::string(i.param.name); });

TEST(LibraryErrors, BadArgumentsAreRefusedBeforeAnyWork) {
  // Each entry spoils one thing in a valid problem and names a piece of the expected message.
  // Element 12 of the 10 x 10 matrix is row index 1, column index 2, hence "cell (2, 3)" counted
  // from 1.
  const struct {
    const char* what;
    void (*spoil)(Problem&);
    const char* message;
  } cases[] = {
      {"no matrix", [](Problem& p) { p.matrices.clear(); }, "no data matrix"},
      {"not square", [](Problem& p) { p.matrices[0].cols = 9; }, "matrix 1"},
      {"too few stimuli", [](Problem& p) { p.matrices[0] = Matrix{2, 2, {0, 1, 1, 0}}; }, "at least 3 stimuli"},
      {"infinite cell", [](Problem& p) { p.matrices[0].values[12] = INFINITY; }, "cell (2, 3)"},
      {"beyond the data limit", [](Problem& p) { p.matrices[0].values[12] = 2e15f; }, "1E15"},
      {"shapes differ", [](Problem& p) { p.matrices.push_back(squareMatrix(9, 1, 1)); }, "matrix 2 is 9 x 9"},
      {"degree", [](Problem& p) { p.degree = 5; }, "degree"},
      {"dimensions", [](Problem& p) { p.maxDimensions = 7; }, "maxDimensions"},
  };
  for (const auto& c : cases) {
    // Built afresh for each entry, so one spoiled argument cannot hide the next.
    Problem p = problemOf(kModels[0]);
    c.spoil(p);
    try {
      fit(p);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const AnalysisError& e) {
      // This handler comes before the one for Error, so a problem refused only once the analysis
      // has begun counts as a failure.
      ADD_FAILURE() << c.what << ": reached the analysis: " << e.what();
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(LibraryErrors, AFatalErrorOfTheAnalysisIsAnExceptionWithTheProgramsMessage) {
  // Too many parameters for the cells: 3 stimuli in 1 dimension with
  // stimulus weights need more than the 6 cells hold.
  Problem p;
  p.model = Model::StimulusWeights;
  p.shape = Shape::Asymmetric;
  p.maxDimensions = 1;
  // These are the distances between points at 0, 1 and 2 on a line.
  p.matrices.push_back(Matrix{3, 3, {0, 1, 2, 1, 0, 1, 2, 1, 0}});
  try {
    fit(p);
    FAIL() << "no fatal error";
  } catch (const AnalysisError& e) {
    EXPECT_NE(std::string(e.what()).find("KORVEX FATAL ERROR"), std::string::npos) << e.what();
    // The exception carries the analysis with it, so a caller can still read the status and the
    // report.
    EXPECT_EQ(e.analysis.status, 1);
    EXPECT_NE(e.analysis.report.find("KORVEX FATAL ERROR"), std::string::npos);
  }
}

TEST(LibraryFiles, ARunInMemoryTouchesNoFileOfTheCurrentDirectory) {
  const fs::path dir = test::makeTempDir("korvex-library-");
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  Problem p = problemOf(kModels[3]);
  p.punch = true;
  const Analysis a = fit(p);
  // Looked at before the directory is removed, and checked only after the old current directory is
  // back, since that setting belongs to the whole process.
  const bool empty = fs::is_empty(dir);
  fs::current_path(before);
  fs::remove_all(dir);
  EXPECT_TRUE(empty);
  // Without these two checks, a run that produced no output would also leave the directory empty.
  EXPECT_FALSE(a.punch.empty());
  EXPECT_FALSE(a.plotData.empty());
}

// Every approved deck, all at once in 16 threads, through the library with
// its files in memory: each gives the approved report, NPLT and CPLOT.DAT.
TEST(LibraryThreads, SixteenThreadsRunningEveryApprovedDeckGiveTheApprovedBytes) {
  const std::vector<test::ApprovedOutputs> decks = test::approvedOutputs();
  // Guards against a search that finds few or no decks, which would leave the loops below little
  // to check.
  ASSERT_GT(decks.size(), 30u);
  std::vector<std::string> texts;
  for (const test::ApprovedOutputs& d : decks) texts.push_back(test::readFile(d.deck));
  // Sized before the threads start and never resized while they run. Each thread writes only the
  // elements whose index it drew, so no lock is needed.
  std::vector<Analysis> got(decks.size() * 2);
  std::vector<std::thread> threads;
  std::atomic<std::size_t> next{0};
  for (int t = 0; t < 16; ++t)
    threads.emplace_back([&] {
      // The atomic counter hands out each index once. Every deck runs twice: with 31 decks there
      // are 62 indexes, and 31 is deck 0 again.
      for (std::size_t k; (k = next++) < got.size();) {
        Options o;
        o.workArea = MAXSIZ;
        o.deckName = "deck.dek";
        got[k] = runDeck(texts[k % decks.size()], o);
      }
    });
  // All results must be complete before the main thread compares them, and a thread must be joined
  // before it is destroyed.
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < got.size(); ++k) {
    const test::ApprovedOutputs& d = decks[k % decks.size()];
    // Compared inside EXPECT_TRUE so that a mismatch prints the deck's name, not two whole
    // reports.
    EXPECT_TRUE(got[k].report == d.file(".report")) << d.deck;
    EXPECT_TRUE(got[k].punch == d.file(".nplt")) << d.deck;
    EXPECT_TRUE(got[k].plotData == d.file(".cplot")) << d.deck;
  }
}

}  // namespace
}  // namespace korvex
