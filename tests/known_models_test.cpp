// Whole runs on data made exactly from a known configuration and known
// weights, for every model: each run must end near zero stress and list the
// configuration (up to the model's indeterminacy) and the weights that made
// the data. Also: the listing of a stimulus-weight model reproduces its own
// fit, and the weight plots of rectangular data carry the listing's letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/decks.h"
#include "tests/support/indeterminacy.h"
#include "tests/support/run_deck.h"

namespace korvex::test {
namespace {

enum class ModelCode { simple = 0, subjectWeights = 1, stimulusWeights = 2, both = 3, generalized = 4 };

// A known model: N points (for rectangular data NCOL column points first),
// NS subjects, r dimensions.
struct Truth {
  Table x;               // N x r
  Table w;               // NS x r subject weights (1 when unused)
  Table s;               // N x r stimulus weights (1 when unused)
  std::vector<Table> a;  // per subject r x r direction coefficients (generalized)
};

const Table kConfig = {{-1.6, -0.4}, {-0.9, 1.3}, {0.1, 1.7},   {1.2, 1.0},
                       {1.8, -0.2},  {0.9, -1.4}, {-0.2, -1.1}, {-0.5, 0.2}};
const Table kSubjects = {{0.9, 0.3}, {0.35, 0.95}, {0.7, 0.65}};
const Table kStimuli = {{1.0, 0.5}, {0.6, 1.1}, {1.3, 0.8}, {0.7, 0.9}, {1.1, 1.2}, {0.5, 0.7}, {0.9, 0.4}, {1.2, 1.0}};

Truth truthFor(ModelCode model, int NS) {
  Truth t;
  t.x = kConfig;
  // The generalized model's similarities are ratio data (see deckFrom): a
  // ninth point on the first makes the smallest distance 0, so that the
  // conversion M - s gives the distances themselves.
  if (model == ModelCode::generalized) t.x.push_back(kConfig[0]);
  const bool subjects = model == ModelCode::subjectWeights || model == ModelCode::both;
  const bool stimuli = model == ModelCode::stimulusWeights || model == ModelCode::both;
  for (int m = 0; m < NS; ++m)
    t.w.push_back(subjects ? kSubjects[static_cast<size_t>(m)] : std::vector<double>{1.0, 1.0});
  for (size_t i = 0; i < t.x.size(); ++i) t.s.push_back(stimuli ? kStimuli[i] : std::vector<double>{1.0, 1.0});
  if (model == ModelCode::generalized) {
    t.a = {{{1.0, 0.0}, {0.45, 0.6}}, {{0.5, 0.3}, {-0.2, 1.0}}, {{0.8, -0.4}, {0.3, 0.7}}};
    t.a.resize(static_cast<size_t>(NS));
  }
  return t;
}

// The model distance of data row i and column j for subject m.
double distance(const Truth& t, int m, size_t i, size_t j) {
  const size_t r = t.x[0].size(), mm = static_cast<size_t>(m);
  double d2 = 0.0;
  if (!t.a.empty()) {
    for (size_t q = 0; q < r; ++q) {
      double proj = 0.0;
      for (size_t k = 0; k < r; ++k) proj += (t.x[i][k] - t.x[j][k]) * t.a[mm][k][q];
      d2 += proj * proj;
    }
  } else {
    for (size_t k = 0; k < r; ++k) d2 += t.w[mm][k] * t.s[i][k] * (t.x[i][k] - t.x[j][k]) * (t.x[i][k] - t.x[j][k]);
  }
  return std::sqrt(d2);
}

// Measurement levels. Dissimilarities are ratio data: the disparities are
// the data up to a factor, so an exact model is fitted exactly. Similarities
// are ordinal: their conversion M - s (M the largest similarity off the
// diagonal) shifts the distances by the smallest of them, which only an
// ordinal fit leaves exact; except for the generalized model, whose
// subjects are fitted to the disparities of the subject-weight fit (ordinal
// disparities of that fit are not exact): its similarities are ratio data
// whose smallest distance is 0.
constexpr int kRatio = 1;
constexpr int kOrdinal = 3;

std::string title(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

std::string card2(int nwe, int ndim, int ndmn, int maxit, const char* epsi, const char* stmin) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%4d%4d%4d%4d%4d%8s%8s%4d", nwe, ndim, ndmn, 0, maxit, epsi, stmin, 0);
  return buf;
}

// A deck from the truth: NSIM 0/1 symmetric, 2/3
// asymmetric, 4/5 rectangular with NCOL column points; similarities are
// 60 - 5 distance. Matrix-conditional; NPT plots; NDT lists the disparities.
std::string deckFrom(const Truth& t, ModelCode model, int NSIM, int NCOL = 0, int NPT = 0, int NDT = 0) {
  const int N = static_cast<int>(t.x.size());
  const int NS = static_cast<int>(t.w.size());
  const bool rectangular = NSIM >= 4, symmetric = NSIM <= 1, similar = NSIM % 2 == 1;
  const int NROW = rectangular ? N - NCOL : N;
  std::ostringstream d;
  d << title("KNOWN MODEL " + std::to_string(static_cast<int>(model)) + " NSIM " + std::to_string(NSIM)) << "\n";
  // Asymmetric similarities: the conversion puts the most similar pair at 0,
  // the value of the diagonal; the primary approach to ties lets the two
  // take different disparities.
  const int NPS = similar && !symmetric && !rectangular ? 2 : 1;
  d << i4({NROW, rectangular ? NCOL : N, NS, similar && model != ModelCode::generalized ? kOrdinal : kRatio, NSIM, NPS, 1,
           1, 0})
    << "  0.0000\n";
  d << card2(static_cast<int>(model), 2, 2, 200, "0.000001", "0.000010") << "\n";
  d << i4({NDT, NPT, 0, 0, 0, 0, 0, 0, 0, 0, 0}) << "\n";
  d << "(9F9.5)\n";
  // Similarities become M - s, M the largest of them (the diagonal's 60).
  auto value = [&](int m, size_t i, size_t j) {
    const double v = 5.0 * distance(t, m, i, j);
    return similar ? 60.0 - v : v;
  };
  char buf[32];
  for (int m = 0; m < NS; ++m) {
    const size_t rowFirst = rectangular ? static_cast<size_t>(NCOL) : (symmetric ? 1 : 0);
    for (size_t i = rowFirst; i < static_cast<size_t>(N); ++i) {
      const size_t cols = rectangular ? static_cast<size_t>(NCOL) : (symmetric ? i : static_cast<size_t>(N));
      for (size_t j = 0; j < cols; ++j) {
        std::snprintf(buf, sizeof buf, "%9.5f", value(m, i, j));
        d << buf;
      }
      d << "\n";
    }
  }
  d << "END\n";
  return d.str();
}

std::vector<std::string> reportLines(const std::string& report) {
  std::vector<std::string> v;
  std::istringstream s(report);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

// The rows (number, symbol, values) of the listing that starts at the first
// line containing `heading` at or after line `from`; `from` moves past it.
Table listedRows(const std::vector<std::string>& lines, const std::string& heading, size_t& from,
                 std::string* symbols = nullptr) {
  static const std::regex row(R"(^ +\d+ +([A-Za-z]) +((-?\d+\.\d+ *)+)$)");
  size_t i = from;
  while (i < lines.size() && lines[i].find(heading) == std::string::npos) ++i;
  Table t;
  for (++i; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_match(lines[i], m, row)) {
      std::istringstream values(m[2].str());
      std::vector<double> r;
      for (double v; values >> v;) r.push_back(v);
      t.push_back(r);
      if (symbols != nullptr) *symbols += m[1].str();
      continue;
    }
    const bool filler =
        lines[i].find_first_not_of(' ') == std::string::npos || lines[i] == "      COLUMN" || lines[i] == "        ROW";
    if (!t.empty() && !filler) break;
  }
  from = i;
  return t;
}

// Drops the weirdness column of a subject-weight listing.
Table withoutFirstColumn(Table t) {
  for (auto& r : t) r.erase(r.begin());
  return t;
}

std::vector<double> numbersAfter(const std::string& report, const std::string& label) {
  std::vector<double> v;
  for (size_t p = report.find(label); p != std::string::npos; p = report.find(label, p + 1))
    v.push_back(std::stod(report.substr(p + label.size(), 7)));
  return v;
}

// The cosine between column a of `listed` and column b of `truth`.
double columnCosine(const Table& listed, size_t a, const Table& truth, size_t b) {
  double lt = 0.0, ll = 0.0, tt = 0.0;
  for (size_t i = 0; i < listed.size(); ++i) {
    lt += listed[i][a] * truth[i][b];
    ll += listed[i][a] * listed[i][a];
    tt += truth[i][b] * truth[i][b];
  }
  return lt / std::sqrt(ll * tt);
}

// How far listed(m, a) / truth(m, perm[a]) is from r_m * c_a: the largest
// deviation of the double-centred log ratios.
double rowAndColumnFactorError(const Table& listed, const Table& truth, const std::vector<int>& perm) {
  const size_t rows = listed.size(), cols = listed[0].size();
  Table l(rows, std::vector<double>(cols));
  std::vector<double> rowMean(rows, 0.0), colMean(cols, 0.0);
  double grand = 0.0;
  for (size_t m = 0; m < rows; ++m)
    for (size_t a = 0; a < cols; ++a) {
      l[m][a] = std::log(listed[m][a] / truth[m][static_cast<size_t>(perm[a])]);
      rowMean[m] += l[m][a] / static_cast<double>(cols);
      colMean[a] += l[m][a] / static_cast<double>(rows);
      grand += l[m][a] / static_cast<double>(rows * cols);
    }
  double worst = 0.0;
  for (size_t m = 0; m < rows; ++m)
    for (size_t a = 0; a < cols; ++a) worst = std::max(worst, std::fabs(l[m][a] - rowMean[m] - colMean[a] + grand));
  return worst;
}

struct Case {
  const char* name;
  ModelCode model;
  int NSIM;
  int NS;
};

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class KnownModel : public testing::TestWithParam<Case> {};

TEST_P(KnownModel, EndsNearZeroStressAndRecoversTheConfigurationAndWeights) {
  const Case& c = GetParam();
  const Truth t = truthFor(c.model, c.NS);
  const RunResult r = runDeck(deckFrom(t, c.model, c.NSIM));
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> lines = reportLines(r.report);

  // Fit: every matrix, and the whole, near stress 0. (The generalized model
  // is fitted here as the subject-weight model, which cannot fit it
  // exactly; its subjects' own fits are tested below.)
  std::vector<double> stress = numbersAfter(r.report, " STRESS = ");
  const std::vector<double> overall = numbersAfter(r.report, " OVERALL STRESS =");
  stress.insert(stress.end(), overall.begin(), overall.end());
  ASSERT_FALSE(stress.empty()) << r.report;
  if (c.model != ModelCode::generalized) {
    for (double s : stress) EXPECT_LE(s, 0.02) << c.name;
  }

  // Ratio data fix the configuration and weights to rounding; ordinal data
  // (the similarities of the weighted models) of eight points leave a few
  // per cent of play even at zero stress.
  const bool ordinal = c.NSIM % 2 == 1;
  const double place = ordinal ? 0.06 : 0.02, direction = ordinal ? 0.01 : 1e-3;
  size_t at = 0;
  const Table x = listedRows(lines, "STIMULUS COORDINATES", at);
  ASSERT_EQ(x.size(), t.x.size()) << r.report;
  if (c.model == ModelCode::simple) {
    EXPECT_LT(rotationFit(x, t.x), place) << c.name;
    return;
  }
  if (c.model == ModelCode::generalized) {
    EXPECT_LT(linearFit(x, t.x), 0.05) << c.name;
    return;
  }
  const DimensionMatch match = dimensionFit(x, t.x);
  EXPECT_LT(match.residual, place) << c.name;
  size_t w = at;
  if (c.model == ModelCode::subjectWeights) {
    const Table listed = withoutFirstColumn(listedRows(lines, " SUBJECT WEIGHTS", w));
    ASSERT_EQ(listed.size(), t.w.size()) << r.report;
    EXPECT_LT(weightDirectionError(listed, t.w, match), direction) << c.name << " subject weights";
  } else if (c.model == ModelCode::stimulusWeights) {
    const Table listed = listedRows(lines, " STIMULUS WEIGHTS", w);
    ASSERT_EQ(listed.size(), t.s.size()) << r.report;
    EXPECT_LT(weightDirectionError(listed, t.s, match), direction) << c.name << " stimulus weights";
  } else {
    // With both kinds of weights a factor of each dimension moves freely
    // between them, and each subject's row is rescaled to its own fit: the
    // stimulus weights are fixed up to a factor per dimension, the subject
    // weights up to a factor per dimension and one per subject.
    const Table subjects = withoutFirstColumn(listedRows(lines, " SUBJECT WEIGHTS", w));
    const Table stimuli = listedRows(lines, " STIMULUS WEIGHTS", w);
    ASSERT_EQ(subjects.size(), t.w.size()) << r.report;
    ASSERT_EQ(stimuli.size(), t.s.size()) << r.report;
    EXPECT_LT(rowAndColumnFactorError(subjects, t.w, match.perm), 2.0 * direction) << c.name << " subject weights";
    for (size_t a = 0; a < 2; ++a) {
      const auto truthDim = static_cast<size_t>(match.perm[a]);
      EXPECT_GT(columnCosine(stimuli, a, t.s, truthDim), 1.0 - direction / 2.0)
          << c.name << " stimulus weights, dimension " << a + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, KnownModel,
                         testing::Values(Case{"SimpleSymmetricDissimilarities", ModelCode::simple, 0, 1},
                                         Case{"SimpleSymmetricSimilarities", ModelCode::simple, 1, 1},
                                         Case{"SimpleAsymmetricDissimilarities", ModelCode::simple, 2, 1},
                                         Case{"SubjectWeightsSymmetricDissimilarities", ModelCode::subjectWeights, 0, 3},
                                         Case{"SubjectWeightsSymmetricSimilarities", ModelCode::subjectWeights, 1, 3},
                                         Case{"SubjectWeightsAsymmetricDissimilarities", ModelCode::subjectWeights, 2, 3},
                                         Case{"StimulusWeightsAsymmetricDissimilarities", ModelCode::stimulusWeights, 2, 1},
                                         Case{"BothWeightsAsymmetricDissimilarities", ModelCode::both, 2, 3},
                                         Case{"GeneralizedSymmetricDissimilarities", ModelCode::generalized, 0, 3},
                                         Case{"GeneralizedSymmetricSimilarities", ModelCode::generalized, 1, 3},
                                         Case{"GeneralizedAsymmetricDissimilarities", ModelCode::generalized, 2, 3},
                                         Case{"GeneralizedAsymmetricSimilarities", ModelCode::generalized, 3, 3}),
                         caseName);

INSTANTIATE_TEST_SUITE_P(AsymmetricOrdinalSimilarities, KnownModel,
                         testing::Values(Case{"SimpleAsymmetricSimilarities", ModelCode::simple, 3, 1},
                                         Case{"StimulusWeightsAsymmetricSimilarities", ModelCode::stimulusWeights, 3, 1},
                                         Case{"BothWeightsAsymmetricSimilarities", ModelCode::both, 3, 3}),
                         caseName);

// The exact generalized model fits each subject with the configuration held,
// written as similarities as well as written as dissimilarities.
TEST(KnownGeneralizedModel, EverySubjectFitsWrittenAsSimilaritiesOrDissimilarities) {
  const Truth t = truthFor(ModelCode::generalized, 3);
  for (int nsim : {0, 1, 2, 3}) {
    const RunResult r = runDeck(deckFrom(t, ModelCode::generalized, nsim));
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::vector<double> stress = numbersAfter(r.report, " KRUSKAL'S STRESS (1) =");
    const std::vector<double> rsq = numbersAfter(r.report, " SQUARED CORRELATION  =");
    ASSERT_EQ(stress.size(), 3u) << "NSIM " << nsim << "\n" << r.report;
    ASSERT_EQ(rsq.size(), 3u) << "NSIM " << nsim;
    for (double s : stress) EXPECT_LE(s, 0.10) << "NSIM " << nsim;
    for (double q : rsq) EXPECT_GE(q, 0.99) << "NSIM " << nsim;
  }
}

// Stress and RSQ of one partition recomputed on the distance scale from the
// listed disparities H and the distances of the listed configuration and
// stimulus weights (the stimulus weight belongs to the row point).
struct Fit {
  double stress, rsq;
};
Fit recomputedFit(const Table& x, const Table& s, const Table& h, size_t firstRow, size_t lastRow) {
  double sr = 0, shh = 0, sdd = 0, sh = 0, sd = 0, shd = 0, n = 0;
  for (size_t i = firstRow; i <= lastRow; ++i)
    for (size_t j = 0; j < x.size(); ++j) {
      double d2 = 0.0;
      for (size_t a = 0; a < x[i].size(); ++a) d2 += s[i][a] * (x[i][a] - x[j][a]) * (x[i][a] - x[j][a]);
      const double d = std::sqrt(d2), v = h[i][j];
      sr += (v - d) * (v - d);
      shh += v * v;
      sdd += d * d;
      sh += v;
      sd += d;
      shd += v * d;
      n += 1.0;
    }
  const double cov = shd - sh * sd / n;
  return {std::sqrt(sr / shh), cov * cov / ((shh - sh * sh / n) * (sdd - sd * sd / n))};
}

// The (stress, RSQ) pairs of the next packed table of partitions after
// `from` (groups of number, stress, RSQ, four to a line).
std::vector<Fit> listedFitTable(const std::vector<std::string>& lines, size_t& from) {
  size_t i = from;
  while (i < lines.size() && lines[i].find("MATRIX     STRESS      RSQ") == std::string::npos) ++i;
  std::vector<Fit> fits;
  for (++i; i < lines.size() && !lines[i].empty(); ++i) {
    std::istringstream in(lines[i]);
    int number = 0;
    double stress = 0.0, rsq = 0.0;
    while (in >> number >> stress >> rsq) fits.push_back({stress, rsq});
  }
  from = i;
  return fits;
}

// The N x N disparities listed (blocks of ten columns) after `from`.
Table listedDisparities(const std::vector<std::string>& lines, size_t N, size_t& from) {
  size_t i = from;
  while (i < lines.size() && lines[i].find("OPTIMALLY SCALED DATA (DISPARITIES)") == std::string::npos) ++i;
  Table h(N, std::vector<double>(N, std::nan("")));
  std::vector<int> cols;
  for (++i; i < lines.size() && (lines[i].empty() || lines[i][0] != '\f'); ++i) {
    std::istringstream in(lines[i]);
    std::vector<std::string> tokens;
    for (std::string tok; in >> tok;) tokens.push_back(tok);
    if (tokens.empty()) continue;
    if (tokens[0].find_first_not_of("0123456789") != std::string::npos) break;  // the listing has ended
    if (tokens[0].find('.') == std::string::npos && tokens.size() > 1 && tokens[1].find('.') == std::string::npos) {
      cols.clear();
      for (const std::string& tok : tokens) cols.push_back(std::stoi(tok));
      continue;
    }
    const auto row = static_cast<size_t>(std::stoi(tokens[0]) - 1);
    for (size_t k = 1; k < tokens.size() && k - 1 < cols.size(); ++k)
      h[row][static_cast<size_t>(cols[k - 1] - 1)] = std::stod(tokens[k]);
  }
  from = i;
  return h;
}

// Every solution of the stimulus-weight decks: the listed configuration and
// stimulus weights, with the listed disparities, give the listed stress and
// RSQ to the printed precision (three decimals, and the rounding of the
// listed values).
TEST(StimulusWeightListing, ReproducesTheListedFitOfEverySolution) {
  const Truth t = truthFor(ModelCode::stimulusWeights, 1);
  const std::string exact = deckFrom(t, ModelCode::stimulusWeights, 2, 0, 0, 1);
  const std::vector<std::string> decks = {exampleDeck("morse-a32.dek"), exact};
  for (const std::string& deck : decks) {
    const RunResult r = runDeck(deck);
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::vector<std::string> lines = reportLines(r.report);
    const std::vector<double> stress = numbersAfter(r.report, " STRESS = ");
    const std::vector<double> rsq = numbersAfter(r.report, "      RSQ = ");
    ASSERT_FALSE(stress.empty());
    size_t at = 0;
    for (size_t sol = 0; sol < stress.size(); ++sol) {
      const Table x = listedRows(lines, "STIMULUS COORDINATES", at);
      const Table s = listedRows(lines, " STIMULUS WEIGHTS", at);
      const Table h = listedDisparities(lines, x.size(), at);
      ASSERT_EQ(s.size(), x.size());
      const Fit fit = recomputedFit(x, s, h, 0, x.size() - 1);
      EXPECT_NEAR(fit.stress, stress[sol], 0.001) << "solution " << sol + 1;
      EXPECT_NEAR(fit.rsq, rsq[sol], 0.001) << "solution " << sol + 1;
    }
  }
}

// Three matrices with stimulus weights (the synthetic deck, matrix
// conditional): every matrix's listed stress and RSQ, recomputed from the
// listed configuration, stimulus weights and that matrix's disparities.
TEST(StimulusWeightListing, ReproducesTheListedFitOfEveryMatrix) {
  const std::string deck = setParameter(exampleDeck("synthetic-q2.dek"), 2, 1, 2);  // stimulus weights only
  const RunResult r = runDeck(deck);
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> lines = reportLines(r.report);
  size_t at = 0;
  const std::vector<Fit> matrices = listedFitTable(lines, at);
  ASSERT_EQ(matrices.size(), 3u) << r.report;
  const Table x = listedRows(lines, "STIMULUS COORDINATES", at);
  const Table s = listedRows(lines, " STIMULUS WEIGHTS", at);
  for (size_t k = 0; k < matrices.size(); ++k) {
    const Table h = listedDisparities(lines, x.size(), at);
    const Fit fit = recomputedFit(x, s, h, 0, x.size() - 1);
    EXPECT_NEAR(fit.stress, matrices[k].stress, 0.001) << "matrix " << k + 1;
    EXPECT_NEAR(fit.rsq, matrices[k].rsq, 0.001) << "matrix " << k + 1;
  }
}

// The letters inside the grid of every plot whose title line contains
// `title`.
std::vector<std::set<char>> plotLetters(const std::vector<std::string>& lines, const std::string& title) {
  std::vector<std::set<char>> plots;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(title) == std::string::npos) continue;
    std::set<char> letters;
    size_t k = i + 1;
    while (k < lines.size() && lines[k].find("\xDA") == std::string::npos) ++k;       // top border
    for (++k; k < lines.size() && lines[k].find("\xC0") == std::string::npos; ++k) {  // to the bottom border
      const std::string grid = lines[k].size() > 14 ? lines[k].substr(14, 101) : std::string();
      for (char ch : grid)
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) letters.insert(ch);
    }
    plots.push_back(letters);
  }
  return plots;
}

// Rectangular data of 3 column and 4 row stimuli in 7 matrices, as many as
// stimuli: the subject-weight plots show the letters A ... G of the weight
// listing, while the configuration plots show a ... c and A ... D.
TEST(RectangularPlots, WeightPlotsShowTheLettersOfTheWeightListing) {
  Truth t;
  t.x = {{-1.2, 0.9}, {1.3, 0.7}, {0.1, -1.4}, {-0.6, -0.3}, {0.8, 0.2}, {0.3, 1.1}, {-0.2, -0.8}};
  t.w = {{0.95, 0.2}, {0.2, 0.95}, {0.7, 0.7}, {0.85, 0.45}, {0.45, 0.85}, {0.6, 0.3}, {0.3, 0.6}};
  for (size_t i = 0; i < t.x.size(); ++i) t.s.push_back({1.0, 1.0});
  const RunResult r = runDeck(deckFrom(t, ModelCode::subjectWeights, 4, 3, 1));
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::vector<std::string> lines = reportLines(r.report);
  std::string symbols;
  size_t at = 0;
  listedRows(lines, "STIMULUS COORDINATES", at);
  listedRows(lines, " SUBJECT WEIGHTS", at, &symbols);
  ASSERT_EQ(symbols, "ABCDEFG");
  const std::set<char> listing(symbols.begin(), symbols.end());
  const std::vector<std::set<char>> weights = plotLetters(lines, "DERIVED SUBJECT WEIGHTS");
  ASSERT_FALSE(weights.empty());
  for (const std::set<char>& letters : weights) {
    EXPECT_FALSE(letters.empty());
    for (char ch : letters) EXPECT_TRUE(listing.count(ch) == 1) << "letter " << ch << " is not in the weight listing";
    EXPECT_TRUE(letters.count('G') == 1 || letters.count('F') == 1 || letters.count('E') == 1)
        << "subjects 5 to 7 are lettered E to G";
  }
  for (const std::set<char>& letters : plotLetters(lines, "DERIVED STIMULUS CONFIGURATION"))
    for (char ch : letters) EXPECT_TRUE(std::string("abcABCD").find(ch) != std::string::npos) << ch;
}

}  // namespace
}  // namespace korvex::test
