// The fit figures of the results document recomputed from its own cells:
// for approved decks of every conditionality and shape, the listed stress
// and RSQ (every cell) and those over the observed cells follow from
// fit_cells by the rule the schema states, computed here afresh in double
// precision; decks whose every cell holds a datum give equal fits. The
// stress per point follows from the same cells, sums to 100 % (also within
// each subject) and, on data made exactly from a known configuration with
// one stimulus's proximities scrambled, is largest for that stimulus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "korvex/korvex.h"
#include "session/results_json.h"
#include "tests/support/decks.h"
#include "tests/support/run_deck.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// The document of the library's run of a deck.
json documentOf(const std::string& deckText) {
  // The expectation on the status is not fatal to the test: after a failed run the results text is
  // still built and parsed, so later checks may report further failures that stem from this one.
  Options options;
  options.workArea = MAXSIZ;
  options.deckName = "deck.dek";
  const Analysis a = korvex::runDeck(deckText, options);
  EXPECT_EQ(a.status, 0);
  return json::parse(resultsText(a.problems, Names{}, "deck.dek", a.status));
}

std::string approvedDeck(const std::string& path) { return test::readFile(fs::path(KORVEX_SOURCE_DIR) / path); }

// One partition's s (squared stress) and q (1 - r^2) over the cells kept.
struct Measure {
  // The zeros are what a partition of at most one cell keeps: stress 0 and RSQ 1.
  double s = 0.0, q = 0.0;
};

// Here h holds the disparities and d the distances, paired by index and of equal length. For h =
// {1, 2, 3} and d = {1, 2, 4}, err is 1, hh is 14 and hc is 2, so s is 1/14 = 0.071 by the plain
// formula and 1/2 by formula 2. With hd = 3 and dc = 4.667, q is 1 - 9/9.333 = 0.036 under both.
Measure measure(const std::vector<double>& h, const std::vector<double>& d, int formula) {
  const size_t n = h.size();
  // A single cell or none counts as a perfect fit, and the callers still count its partition when
  // they average.
  if (n <= 1) return {};
  const double hMean = std::accumulate(h.begin(), h.end(), 0.0) / static_cast<double>(n);
  const double dMean = std::accumulate(d.begin(), d.end(), 0.0) / static_cast<double>(n);
  double err = 0.0, hh = 0.0, hc = 0.0, dc = 0.0, hd = 0.0;
  for (size_t k = 0; k < n; ++k) {
    err += (h[k] - d[k]) * (h[k] - d[k]);
    hh += h[k] * h[k];
    hc += (h[k] - hMean) * (h[k] - hMean);
    dc += (d[k] - dMean) * (d[k] - dMean);
    hd += (h[k] - hMean) * (d[k] - dMean);
  }
  // Formula 2 scales the misfit by the spread of the disparities about their mean; otherwise their
  // plain sum of squares is the scale.
  const double den = formula == 2 ? hc : hh;
  Measure m;
  // A zero denominator gives the worst value, 1, instead of a division by zero.
  m.s = den == 0.0 ? 1.0 : err / den;
  // A correlation needs spread on both sides. Disparities that are constant up to rounding (hc
  // tiny beside hh) or distances that are all equal therefore give q = 1, an RSQ of 0. The
  // condition before the question mark is the whole "or", so the division is never reached with a
  // zero hc or dc.
  m.q = hc <= 1e-12 * hh || dc == 0.0 ? 1.0 : 1.0 - hd * hd / (hc * dc);
  return m;
}

struct Partition {
  int matrix = 0, row = 0;  // row: the label as listed (0: a whole matrix or all data)
  // Positions in the flat vectors of Cells. They agree only because partitionsOf and cellsOf walk
  // fit_cells in the same order, so a change to one walk needs the same change in the other.
  std::vector<size_t> cells;
};

// The partitions of the fit, as the schema states them, over the document's
// fit_cells (cells indexed across matrices in order).
std::vector<Partition> partitionsOf(const json& problem, const json& solution) {
  const int NWC = problem["parameters"]["NWC"]["value"].get<int>();
  const bool rectangular = problem["data"]["shape"] == "rectangular";
  const int NCOL = problem["data"]["columns"].get<int>();
  std::vector<Partition> parts;
  // Flat index of the current matrix's first cell.
  size_t at = 0;
  for (const json& m : solution["fit_cells"]) {
    const int k = m["matrix"].get<int>();
    const size_t n = m["disparity"].size();
    if (NWC == 0) {
      // Unconditional data form one partition, opened at the first matrix and extended by the
      // later ones.
      if (parts.empty()) parts.push_back({0, 0, {}});
      for (size_t c = 0; c < n; ++c) parts.back().cells.push_back(at + c);
    } else if (NWC == 1) {
      parts.push_back({k, 0, {}});
      for (size_t c = 0; c < n; ++c) parts.back().cells.push_back(at + c);
    } else {
      for (size_t c = 0; c < n; ++c) {
        const int i = m["row_point"][c].get<int>();
        // In a rectangular problem the points 1 to NCOL are the columns and the row points follow
        // them. With NCOL = 4, a cell whose row_point is 3 belongs to no partition, while
        // row_point 6 is listed as row 2.
        if (rectangular && i <= NCOL) continue;
        const int label = rectangular ? i - NCOL : i;
        // A new partition starts whenever the matrix or the row label changes, so the cells of a
        // row must be consecutive in the document; a row that came back later would be counted
        // twice. Comparing the matrix as well keeps the last row of one matrix apart from an
        // equally labelled first row of the next.
        if (parts.empty() || parts.back().matrix != k || parts.back().row != label) parts.push_back({k, label, {}});
        parts.back().cells.push_back(at + c);
      }
    }
    // The offset moves past all cells of the matrix, also those skipped above, or the indices of
    // the following matrices would be wrong.
    at += n;
  }
  return parts;
}

// The cells of all matrices end to end, as parallel vectors with one entry per cell. Point and
// matrix numbers stay 1-based as in the document, so users subtract 1 before indexing.
struct Cells {
  std::vector<double> h, d;
  std::vector<bool> observed;
  std::vector<int> rowPoint, columnPoint, matrix;
};

Cells cellsOf(const json& solution) {
  Cells c;
  for (const json& m : solution["fit_cells"]) {
    for (size_t k = 0; k < m["disparity"].size(); ++k) {
      c.h.push_back(m["disparity"][k].get<double>());
      c.d.push_back(m["distance"][k].get<double>());
      c.observed.push_back(m["observed"][k].get<bool>());
      c.rowPoint.push_back(m["row_point"][k].get<int>());
      c.columnPoint.push_back(m["column_point"][k].get<int>());
      c.matrix.push_back(m["matrix"].get<int>());
    }
  }
  return c;
}

// Filtering happens before the measure, so the means and denominators too come from the observed
// cells alone. A partition left with one observed cell or none measures as zero stress.
Measure measureOf(const Cells& c, const Partition& p, bool observedOnly, int formula) {
  std::vector<double> h, d;
  for (const size_t k : p.cells) {
    if (observedOnly && !c.observed[k]) continue;
    h.push_back(c.h[k]);
    d.push_back(c.d[k]);
  }
  return measure(h, d, formula);
}

// A stated real against its recomputation.
void expectFigure(const json& stated, double recomputed, const std::string& what) {
  ASSERT_TRUE(stated.is_number()) << what;
  // The tolerance is absolute, 2e-5, for figures up to 1 in size and relative above that: 6e-5 for
  // a figure of 3.
  EXPECT_NEAR(stated.get<double>(), recomputed, 2e-5 * std::max(1.0, std::fabs(recomputed))) << what;
}

// Every figure of one fit object recomputed from the cells.
void expectFitRecomputed(const json& problem, const json& solution, const json& fit, const std::string& what) {
  // The fit object itself says which cells it covers, so one function serves both the listed and
  // the observed fit.
  const bool observedOnly = fit["covers"] == "observed";
  const int NWC = problem["parameters"]["NWC"]["value"].get<int>();
  const int formula = solution["stress_formula"].get<int>();
  const Cells c = cellsOf(solution);
  const std::vector<Partition> parts = partitionsOf(problem, solution);
  ASSERT_FALSE(parts.empty()) << what;
  double sumS = 0.0, sumQ = 0.0;
  std::vector<double> matrixS, matrixQ, rowCount;
  // Rows are listed in partition order, and this index advances once per partition; the two
  // assertions on matrix and row stop the check if the lists fall out of step.
  size_t listedRow = 0;
  for (const Partition& p : parts) {
    const Measure m = measureOf(c, p, observedOnly, formula);
    sumS += m.s;
    sumQ += m.q;
    if (NWC == 1) {
      const json& f = fit["matrices"][static_cast<size_t>(p.matrix - 1)];
      expectFigure(f["stress"], std::sqrt(m.s), what + " matrix " + std::to_string(p.matrix));
      expectFigure(f["rsq"], 1.0 - m.q, what + " matrix RSQ " + std::to_string(p.matrix));
    } else if (NWC == 2) {
      const json& f = fit["rows"][listedRow++];
      ASSERT_EQ(f["matrix"].get<int>(), p.matrix) << what;
      ASSERT_EQ(f["row"].get<int>(), p.row) << what;
      expectFigure(f["stress"], std::sqrt(m.s), what + " row " + std::to_string(p.row));
      expectFigure(f["rsq"], 1.0 - m.q, what + " row RSQ " + std::to_string(p.row));
      const size_t k = static_cast<size_t>(p.matrix - 1);
      // The totals grow as matrices appear, with new entries at zero; the maximum keeps a smaller
      // k from shrinking them.
      matrixS.resize(std::max(matrixS.size(), k + 1));
      matrixQ.resize(matrixS.size());
      rowCount.resize(matrixS.size());
      matrixS[k] += m.s;
      matrixQ[k] += m.q;
      rowCount[k] += 1.0;
    }
  }
  for (size_t k = 0; k < matrixS.size(); ++k) {
    const json& f = fit["matrices"][k];
    // A matrix total is the root of the mean squared stress of its rows, not the mean of their
    // stresses: rows with s of 0.04 and 0.16 give sqrt(0.1) = 0.316, where averaging 0.2 and 0.4
    // would give 0.3.
    expectFigure(f["stress"], std::sqrt(matrixS[k] / rowCount[k]), what + " matrix total");
    expectFigure(f["rsq"], 1.0 - matrixQ[k] / rowCount[k], what + " matrix total RSQ");
  }
  // Every partition weighs the same whatever its number of cells, and those with too few observed
  // cells to measure are counted too.
  const double P = static_cast<double>(parts.size());
  expectFigure(fit["stress"], std::sqrt(sumS / P), what + " overall stress");
  expectFigure(fit["rsq"], 1.0 - sumQ / P, what + " overall RSQ");
}

// The stress per point from the cells by the schema's rule.
std::vector<double> stressPerPoint(const json& problem, const json& solution, int subject) {
  // Subject 0 means all subjects; any other value is a 1-based matrix number.
  const int formula = solution["stress_formula"].get<int>();
  const Cells c = cellsOf(solution);
  const std::vector<Partition> parts = partitionsOf(problem, solution);
  std::vector<double> share(static_cast<size_t>(problem["data"]["stimuli"].get<int>()), 0.0);
  for (const Partition& p : parts) {
    double sum = 0.0;
    for (const size_t k : p.cells)
      if (c.observed[k]) sum += (c.h[k] - c.d[k]) * (c.h[k] - c.d[k]);
    // A partition without misfit has nothing to share out, and dividing by its sum would fail.
    if (sum <= 0.0) continue;
    // The weight makes a partition's shares add up to its part of the overall squared stress, s /
    // P; the 2 is there because each cell is credited to both of its points. With s = 0.2 and 4
    // partitions the shares total 0.05, and a cell holding a quarter of the squared misfit gives
    // 0.00625 to each point.
    const double w = measureOf(c, p, true, formula).s / sum / static_cast<double>(parts.size()) / 2.0;
    for (const size_t k : p.cells) {
      // The subject is filtered only here, after the weight was found from the whole partition, so
      // unconditional data, whose single partition spans all subjects, keep the common scale.
      if (!c.observed[k] || (subject != 0 && c.matrix[k] != subject)) continue;
      const double e = w * (c.h[k] - c.d[k]) * (c.h[k] - c.d[k]);
      share[static_cast<size_t>(c.rowPoint[k] - 1)] += e;
      share[static_cast<size_t>(c.columnPoint[k] - 1)] += e;
    }
  }
  const double total = std::accumulate(share.begin(), share.end(), 0.0);
  // Without any misfit every share is 0 rather than undefined; expectPercents would then fail,
  // since it requires a sum of 100.
  for (double& x : share) x = total > 0.0 ? 100.0 * x / total : 0.0;
  return share;
}

void expectPercents(const json& stated, const std::vector<double>& recomputed, const std::string& what) {
  ASSERT_EQ(stated.size(), recomputed.size()) << what;
  double sum = 0.0;
  for (size_t i = 0; i < recomputed.size(); ++i) {
    EXPECT_NEAR(stated[i].get<double>(), recomputed[i], 1e-3) << what << " point " << i + 1;
    sum += stated[i].get<double>();
  }
  EXPECT_NEAR(sum, 100.0, 1e-3) << what;
}

struct ApprovedCase {
  const char* deck;
  bool unobserved;  // some cell holds no datum
};

class Recomputed : public ::testing::TestWithParam<ApprovedCase> {};

TEST_P(Recomputed, EveryStatedFigureFollowsFromTheCells) {
  const ApprovedCase& a = GetParam();
  const json doc = documentOf(approvedDeck(a.deck));
  for (const json& problem : doc["problems"]) {
    for (const json& solution : problem["solutions"]) {
      const std::string what = std::string(a.deck) + " " + std::to_string(solution["dimensions"].get<int>()) + "D";
      ASSERT_TRUE(solution.contains("fit_cells")) << what;
      EXPECT_EQ(solution["fit"]["covers"], "all");
      EXPECT_EQ(solution["observed_fit"]["covers"], "observed");
      expectFitRecomputed(problem, solution, solution["fit"], what + " listed");
      expectFitRecomputed(problem, solution, solution["observed_fit"], what + " observed");
      if (!a.unobserved) {
        // Both fits cover the same cells here, so the stated numbers must be exactly equal, with
        // no tolerance.
        EXPECT_EQ(solution["observed_fit"]["stress"], solution["fit"]["stress"]) << what;
        EXPECT_EQ(solution["observed_fit"]["rsq"], solution["fit"]["rsq"]) << what;
      } else {
        EXPECT_GT(solution["observed_fit"]["stress"].get<double>(), solution["fit"]["stress"].get<double>()) << what;
      }
      expectPercents(solution["stress_per_point"], stressPerPoint(problem, solution, 0), what + " stress per point");
      if (solution.contains("stress_per_point_by_subject")) {
        const json& by = solution["stress_per_point_by_subject"];
        ASSERT_EQ(by.size(), problem["data"]["matrices"].get<size_t>()) << what;
        for (size_t k = 0; k < by.size(); ++k)
          expectPercents(by[k], stressPerPoint(problem, solution, static_cast<int>(k) + 1),
                         what + " subject " + std::to_string(k + 1));
      }
    }
  }
}

// Unconditional, matrix- and row-conditional; symmetric, asymmetric and
// rectangular; missing cells; every model.
INSTANTIATE_TEST_SUITE_P(Decks, Recomputed,
                         ::testing::Values(ApprovedCase{"examples/breakfast-o32.dek", true},
                                           ApprovedCase{"examples/kinship-missing-i2.dek", true},
                                           ApprovedCase{"tests/data/decks/brk-i2.dek", true},
                                           ApprovedCase{"examples/morse-er2.dek", false},
                                           ApprovedCase{"examples/morse-a32.dek", false},
                                           ApprovedCase{"examples/helm-w32.dek", false},
                                           ApprovedCase{"examples/helm-g2.dek", false},
                                           ApprovedCase{"examples/synthetic-q2.dek", false},
                                           ApprovedCase{"examples/wish-o32.dek", false},
                                           ApprovedCase{"tests/data/decks/hlm-e2.dek", false}));

TEST(ObservedFit, TheExamplesListTheFiguresOfTheirDataCells) {
  // The figures over the data cells, to the report's precision.
  struct Expected {
    const char* deck;
    int solution;  // 1 for the first solution of the deck
    const char* line;
  };
  const Expected cases[] = {{"examples/kinship-missing-i2.dek", 1, " STRESS = 0.226      RSQ = 0.786"},
                            {"examples/breakfast-o32.dek", 1, "   OVERALL     0.428    0.846"},
                            {"examples/breakfast-o32.dek", 2, "   OVERALL     0.531    0.779"}};
  for (const Expected& e : cases) {
    const test::RunResult run = test::runDeck(approvedDeck(e.deck));
    const std::string report = run.report;
    size_t at = 0;
    // Each search starts one past the previous hit, so the loop stops at the heading of the wanted
    // solution. The test for npos matters because npos + 1 wraps to 0 and would start again from
    // the top.
    for (int k = 0; k < e.solution && at != std::string::npos; ++k) at = report.find(" OBSERVED CELLS ONLY:", at + 1);
    ASSERT_NE(at, std::string::npos) << e.deck;
    const size_t next = report.find(" CONFIGURATION DERIVED IN", at);
    // The search is confined to this solution's section, so another solution's figures cannot
    // satisfy it; if no later heading exists, substr runs to the end of the report. The added line
    // end requires the line to stop right after the last figure.
    EXPECT_NE(report.substr(at, next - at).find(std::string(e.line) + "\n"), std::string::npos) << e.deck << " "
                                                                                               << e.solution;
  }
}

// --- Stress per point on data made from a known configuration ----------

const std::vector<std::vector<double>> kPoints = {{-1.6, -0.4}, {-0.9, 1.3}, {0.1, 1.7},  {1.2, 1.0}, {1.8, -0.2},
                                                  {0.9, -1.4},  {-0.2, -1.1}, {-0.5, 0.2}, {0.4, 0.3}, {-1.2, 0.9}};
// One row per subject, one weight per dimension; the number of rows also sets how many matrices
// the weighted deck has.
const std::vector<std::vector<double>> kWeights = {{0.9, 0.3}, {0.35, 0.95}, {0.7, 0.65}};

// The weights multiply the squared differences. Points 0 and 1 differ by 0.7 and 1.7, which gives
// sqrt(0.49 + 2.89) = 1.838 with unit weights.
double modelDistance(size_t i, size_t j, const std::vector<double>& w) {
  double d2 = 0.0;
  for (size_t a = 0; a < 2; ++a) d2 += w[a] * (kPoints[i][a] - kPoints[j][a]) * (kPoints[i][a] - kPoints[j][a]);
  return std::sqrt(d2);
}

// A symmetric ratio deck of the model's distances, matrix-conditional; in
// matrix `scrambledMatrix` (0-based) the distances of stimulus `scrambled`
// to the others are passed round among them (each takes the next one's).
std::string knownDeck(int NWE, size_t scrambled, size_t scrambledMatrix) {
  // Only NWE = 1 uses the subject weights, with a matrix for each; otherwise the deck has one
  // matrix with unit weights.
  const size_t N = kPoints.size(), NS = NWE == 1 ? kWeights.size() : 1;
  std::ostringstream d;
  const std::string title = "STRESS PER POINT, ONE STIMULUS SCRAMBLED";
  d << title << std::string(80 - title.size(), ' ') << "\n";
  d << test::i4({static_cast<int>(N), static_cast<int>(N), static_cast<int>(NS), 1, 0, 1, 1, 1, 0}) << "  0.0000\n";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%4d%4d%4d%4d%4d%8s%8s%4d", NWE, 2, 2, 0, 100, "0.000001", "0.000010", 0);
  d << buf << "\n" << test::i4({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) << "\n(10F8.4)\n";
  for (size_t m = 0; m < NS; ++m) {
    const std::vector<double> w = NWE == 1 ? kWeights[m] : std::vector<double>{1.0, 1.0};
    std::vector<double> others;
    for (size_t j = 0; j < N; ++j)
      if (j != scrambled) others.push_back(modelDistance(scrambled, j, w));
    // Rotating by three hands each slot the distance held three slots further on, wrapping at the
    // end. With stimulus 2 scrambled, stimulus 0 takes the distance that belonged to stimulus 4.
    // The values themselves stay the same; only their owners change.
    std::rotate(others.begin(), others.begin() + 3, others.end());
    auto value = [&](size_t i, size_t j) {
      if (m == scrambledMatrix && (i == scrambled || j == scrambled)) {
        const size_t other = i == scrambled ? j : i;
        // The scrambled stimulus has no slot of its own, so stimuli after it sit one lower: with
        // stimulus 2 scrambled, stimulus 5 is in slot 4.
        return others[other < scrambled ? other : other - 1];
      }
      return modelDistance(i, j, w);
    };
    // Only the lower triangle without the diagonal is written, one record per row. The longest row
    // has 9 values, which fits the 10 fields of 8 columns in the format card above.
    for (size_t i = 1; i < N; ++i) {
      for (size_t j = 0; j < i; ++j) {
        std::snprintf(buf, sizeof buf, "%8.4f", value(i, j));
        d << buf;
      }
      d << "\n";
    }
  }
  d << "END\n";
  return d.str();
}

size_t largest(const json& percents) {
  size_t best = 0;
  // The strict comparison keeps the first of equal values; the result is 0-based, like the
  // scrambled index it is compared with.
  for (size_t i = 1; i < percents.size(); ++i)
    if (percents[i].get<double>() > percents[best].get<double>()) best = i;
  return best;
}

double sum(const json& percents) {
  double s = 0.0;
  for (const json& x : percents) s += x.get<double>();
  return s;
}

TEST(StressPerPoint, IsLargestForTheScrambledStimulus) {
  // Two different stimuli are tried, so a result that favours one fixed point cannot pass.
  for (const size_t scrambled : {size_t{2}, size_t{6}}) {
    const json doc = documentOf(knownDeck(0, scrambled, 0));
    const json& solution = doc["problems"][0]["solutions"][0];
    EXPECT_NEAR(sum(solution["stress_per_point"]), 100.0, 1e-3);
    EXPECT_EQ(largest(solution["stress_per_point"]), scrambled);
    EXPECT_FALSE(solution.contains("stress_per_point_by_subject"));
  }
}

TEST(StressPerPoint, WithinTheSubjectWhoseDataAreScrambled) {
  // Both are 0-based, so the scrambled data are those of the second matrix.
  const size_t scrambled = 4, subject = 1;
  const json doc = documentOf(knownDeck(1, scrambled, subject));
  const json& solution = doc["problems"][0]["solutions"][0];
  EXPECT_NEAR(sum(solution["stress_per_point"]), 100.0, 1e-3);
  EXPECT_EQ(largest(solution["stress_per_point"]), scrambled);
  const json& by = solution["stress_per_point_by_subject"];
  ASSERT_EQ(by.size(), kWeights.size());
  for (const json& row : by) {
    ASSERT_EQ(row.size(), kPoints.size());
    EXPECT_NEAR(sum(row), 100.0, 1e-3);
  }
  EXPECT_EQ(largest(by[subject]), scrambled);
  // The scrambled stimulus takes more of that subject's misfit than of any other's.
  for (size_t k = 0; k < by.size(); ++k) {
    if (k == subject) continue;
    // Each subject's row is scaled to 100 % by itself, so this compares the stimulus's proportion
    // of the misfit, not its absolute size.
    EXPECT_GT(by[subject][scrambled].get<double>(), by[k][scrambled].get<double>());
  }
}

}  // namespace
}  // namespace korvex
