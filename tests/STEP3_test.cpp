// The iterations of one solution, run on a prepared work area with the real
// distance and scaling stage: the history lines, the four stopping rules in
// their order, the target and model step between them, and the abandoned
// solution with the data restored from the scratch unit.
//
// Data: Helm (1959) colour distances, subjects N1 and CD1 (Borg & Groenen
// 2005, Table 21.1; as distributed with the R package smacof 2.1-7), ratio
// level, unconditional, so that the prepared work area needs nothing but
// the data on scratch unit 11.
#include "iterate/STEP3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/parameters.h"
#include "core/run.h"
#include "core/units.h"
#include "core/work_area.h"
#include "model/targets.h"
#include "scaling/DISTP.h"
#include "tests/support/model_fixture.h"
#include "tests/support/problem.h"
#include "tests/support/run_deck.h"

namespace korvex {
namespace {

struct Iterations {
  std::istringstream keys;
  std::ostringstream screenText;
  std::unique_ptr<Console> console;
  std::filesystem::path dir;
  WorkArea A;
  std::vector<float> record1, record2;
  int K = 1, ISKIP = -1;
  std::string report, screen;

  // N = 10 colours, NS matrices of Helm's estimates (dissimilarities /10),
  // ratio data, NDIM dimensions, the model NWE; the start is a circle (the
  // configuration of a symmetric model as the start step would leave it).
  Iterations(int NS, int NDIM, int NWE) {
    const int N = 10;
    PB = test::problemBlock({.NROW = N, .NS = NS, .NDTYP = 1, .NWC = 0, .NWE = NWE, .NDIM = NDIM});
    PB.NOBS = PB.NTOT;
    PB.SSTOLD = PB.MISSING;
    computePointers();
    A.allocate();

    test::ModelProblem start = test::helmProblem(NS, NDIM, NWE);
    for (int i = 1; i <= N; ++i)
      for (int a = 1; a <= NDIM; ++a) A.CONFIG[(a - 1) * N + (i - 1)] = start.x(i, a);
    for (int a = 1; a <= NDIM; ++a) {
      for (int m = 1; m <= NS; ++m) A.WSUBJ[(a - 1) * NS + (m - 1)] = 1.0f;
      for (int i = 1; i <= N; ++i) A.WSTIM[(a - 1) * N + (i - 1)] = 1.0f;
    }
    // The data vector: sqrt of the fixture's squared targets, cell order.
    record1.clear();
    for (int m = 1; m <= NS; ++m)
      for (int i = 2; i <= N; ++i)
        for (int j = 1; j < i; ++j) record1.push_back(std::sqrt(start.t(i, j, m)));
    record2.assign(PB.NSQS, 0.0f);
    for (int k = 0; k < PB.NSQS; ++k) record2[k] = start.T[k];
    for (int k = 0; k < PB.NTOT; ++k) A.DISP[k] = record1[k];
  }

  void setData(const std::vector<float>& data) {
    record1 = data;
    for (int k = 0; k < PB.NTOT; ++k) A.DISP[k] = record1[k];
  }

  float& x(int i, int a) { return A.CONFIG[(a - 1) * PB.N + (i - 1)]; }
  float& w(int m, int a) { return A.WSUBJ[(a - 1) * PB.NS + (m - 1)]; }

  // Runs STEP3 with the units of a run: the report in a fresh folder, the
  // screen and the keyboard in memory, the data records on unit 11.
  void run() {
    dir = std::filesystem::temp_directory_path() / ("korvex-step3-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    console = makeConsole(keys, screenText, false);
    openUnits(*console);
    ASSERT_TRUE(openWrite(REPORT, (dir / "KORVEX.OUT").string()));
    rewindUnit(SCRATCH11);
    writeRecord(SCRATCH11, record1);
    writeRecord(SCRATCH11, record2);
    rewindUnit(SCRATCH11);
    STEP3(bindRegions(A), K, ISKIP);
    closeUnits();
    report = test::readFile(dir / "KORVEX.OUT");
    screen = screenText.str();
    std::filesystem::remove_all(dir);
  }

  // The history lines: records that start with an I11 counter.
  std::vector<std::string> history() const {
    std::vector<std::string> lines;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() >= 11 && line.find_first_not_of(' ') < 11 && line.find_first_not_of(' ') >= 5 &&
          std::isdigit(static_cast<unsigned char>(line[10])))
        lines.push_back(line);
    }
    return lines;
  }

  // The SSTRESS values of the history lines, as printed.
  std::vector<double> stresses() const {
    std::vector<double> s;
    for (const std::string& l : history()) s.push_back(std::stod(l.substr(13, 15)));
    return s;
  }
};

// Data that the start reproduces exactly: the squared distances of the
// circle, so that the first SSTRESS is 0 (up to rounding).
std::vector<float> dataOfTheStart(Iterations& it) {
  std::vector<float> d;
  for (int m = 1; m <= PB.NS; ++m)
    for (int i = 2; i <= PB.N; ++i)
      for (int j = 1; j < i; ++j) {
        double s = 0.0;
        for (int a = 1; a <= PB.NDIM; ++a) {
          const double diff = static_cast<double>(it.x(i, a)) - static_cast<double>(it.x(j, a));
          s += diff * diff;
        }
        d.push_back(static_cast<float>(std::sqrt(s)));
      }
  return d;
}

TEST(STEP3, OneIterationOnlyMeasuresAndStopsAtTheMaximum) {
  Iterations it(2, 2, 1);
  PB.MAXIT = 1;
  const std::vector<float> config(it.A.CONFIG.begin(), it.A.CONFIG.end()),
      weights(it.A.WSUBJ.begin(), it.A.WSUBJ.end());
  it.run();
  EXPECT_EQ(it.ISKIP, 0);
  const std::vector<std::string> h = it.history();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].substr(0, 11), "          1");
  EXPECT_EQ(h[0].size(), 28u) << "no improvement column in iteration 1: [" << h[0] << "]";
  EXPECT_NE(it.report.find(" KORVEX MESSAGE:  ITERATIONS STOPPED BECAUSE \n"), std::string::npos);
  EXPECT_NE(it.report.find("\n                  THIS IS ITERATION   1\n"), std::string::npos);
  EXPECT_NE(it.screen.find(h[0] + "\n"), std::string::npos) << "the history line goes to the screen too";
  EXPECT_NE(it.screen.find("THIS IS ITERATION   1"), std::string::npos);
  EXPECT_NE(it.screen.find(" Hit <RETURN>"), std::string::npos);
  EXPECT_EQ(std::vector<float>(it.A.CONFIG.begin(), it.A.CONFIG.end()), config);
  EXPECT_EQ(std::vector<float>(it.A.WSUBJ.begin(), it.A.WSUBJ.end()), weights);
  EXPECT_EQ(PB.SSTOLD, PB.MISSING);
}

TEST(STEP3, NoIterationWhenTheMaximumIsBelowOne) {
  Iterations it(1, 2, 0);
  PB.MAXIT = 0;
  it.run();
  EXPECT_EQ(it.ISKIP, 0);
  EXPECT_TRUE(it.history().empty());
  EXPECT_NE(it.report.find("THIS IS ITERATION   0\n"), std::string::npos);
}

// SSTRESS below STMIN in iteration 1: rule 2 fires although the improvement
// from MISSING is huge, and no model update runs.
TEST(STEP3, StressBelowMinimumStopsBeforeAnyUpdate) {
  Iterations it(1, 2, 0);
  it.setData(dataOfTheStart(it));
  const std::vector<float> config(it.A.CONFIG.begin(), it.A.CONFIG.end());
  it.run();
  EXPECT_EQ(it.history().size(), 1u);
  EXPECT_NE(it.report.find("\n                  S-STRESS LESS THAN 0.005000\n"), std::string::npos) << it.report;
  EXPECT_EQ(it.report.find("THIS IS ITERATION"), std::string::npos);
  EXPECT_EQ(std::vector<float>(it.A.CONFIG.begin(), it.A.CONFIG.end()), config);
}

// Simple model with a fixed configuration: nothing is estimated, the second
// iteration repeats the SSTRESS, and an improvement of 0 (not negative)
// stops by rule 3.
TEST(STEP3, FixedConfigurationRepeatsTheStressAndStopsOnTheImprovement) {
  Iterations it(1, 2, 0);
  PB.INITX = 3;
  const std::vector<float> config(it.A.CONFIG.begin(), it.A.CONFIG.end());
  it.run();
  const std::vector<std::string> h = it.history();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1].substr(0, 11), "          2");
  EXPECT_EQ(h[1].substr(11 + 2, 15), h[0].substr(13, 15));
  EXPECT_EQ(h[1].substr(28), "        0.00000");
  EXPECT_NE(it.report.find("\n                  SSTRESS IMPROVEMENT LESS THAN 0.001000\n"), std::string::npos);
  EXPECT_EQ(std::vector<float>(it.A.CONFIG.begin(), it.A.CONFIG.end()), config);
}

// A real run: the history never rises except where rule 1 stops it, and the
// last line's improvement is the difference of the last two SSTRESS.
TEST(STEP3, HistoryNeverRisesBeforeTheStop) {
  for (int NWE : {0, 1}) {
    Iterations it(2, 2, NWE);
    PB.EPSI = 0.00001f;
    PB.MAXIT = 60;
    it.run();
    const std::vector<double> s = it.stresses();
    ASSERT_GE(s.size(), 3u);
    const bool rule1 = it.report.find("NEGATIVE SSTRESS IMPROVEMENT") != std::string::npos;
    for (size_t k = 1; k + (rule1 ? 1 : 0) < s.size(); ++k) EXPECT_LE(s[k], s[k - 1]) << NWE << " line " << k + 1;
    EXPECT_LT(s.back(), s.front());
  }
}

// Parameters that leave STEP3 are those that produced the last SSTRESS:
// one more measurement of them repeats it.
TEST(STEP3, ReturnsTheParametersOfTheLastStress) {
  Iterations it(2, 2, 1);
  PB.MAXIT = 5;
  it.run();
  const float last = PB.SSTRESS;
  std::vector<float> disp(it.A.DISP.begin(), it.A.DISP.end());
  openUnits(*it.console);
  rewindUnit(SCRATCH11);
  writeRecord(SCRATCH11, it.record1);
  rewindUnit(SCRATCH11);
  PB.SSTRESS = DISTP(bindRegions(it.A)).sstress;
  closeUnits();
  EXPECT_EQ(PB.SSTRESS, last);
}

// At convergence with a tight EPSI the configuration is stationary: with the
// disparities of the last iteration held fixed (as the normalization leaves
// them, sum D*H = sum D^2, which is where the gradient of SSTRESS with the
// disparities held vanishes), the finite-difference gradient of
// sum (H - D)^2 with respect to the coordinates is near 0 against its size
// at the start. For INDSCAL the weights absorb the growth of scale that the
// target factor 1/(1 - SSTRESS^2) brings into every model step, and the
// gradient falls by three orders; for the simple model the configuration
// itself must absorb it, point after point, and the iterations settle with a
// gradient of the order of SSTRESS^2 against the start.
TEST(STEP3, ConvergedConfigurationIsStationary) {
  for (int NWE : {1, 0}) {
    Iterations it(2, 2, NWE);
    PB.EPSI = 1.0E-7f;
    PB.MAXIT = 400;
    const std::vector<float> start(it.A.CONFIG.begin(), it.A.CONFIG.end());
    it.run();
    test::ModelProblem p = test::helmProblem(2, 2, NWE);
    buildTargets(it.A.DISP.data(), p.T.data(), PB.N, PB.NS, PB.NSIM, 0.0f);
    for (int m = 1; m <= 2; ++m)
      for (int a = 1; a <= 2; ++a) p.w(m, a) = it.w(m, a);
    for (int i = 1; i <= PB.N; ++i)
      for (int a = 1; a <= 2; ++a) p.x(i, a) = start[(a - 1) * PB.N + i - 1];
    const double g0 = p.maxGradient();
    for (int i = 1; i <= PB.N; ++i)
      for (int a = 1; a <= 2; ++a) p.x(i, a) = it.x(i, a);
    const double bound = NWE == 1 ? 3e-3 : 0.1;
    EXPECT_LT(p.maxGradient(), bound * g0) << NWE;
  }
}

// INDSCAL with a fixed configuration whose second dimension only spoils the
// fit: every subject's unconstrained weight of that dimension is negative,
// the non-negativity clears it for every subject, and the solution is
// abandoned with the two warning lines and no pause.
struct Abandon : Iterations {
  Abandon() : Iterations(2, 2, 1) {
    PB.INITX = 3;
    PB.NSOL = 2;
    for (int i = 1; i <= PB.N; ++i) {
      x(i, 1) = static_cast<float>(i) * 0.1f;
      x(i, 2) = static_cast<float>((i * 3) % 10) * 0.02f;
    }
    // Data^2 = d1 - 0.4 d2 (d_a the squared differences on dimension a),
    // with a different size per subject.
    std::vector<float> d;
    for (int m = 1; m <= 2; ++m)
      for (int i = 2; i <= PB.N; ++i)
        for (int j = 1; j < i; ++j) {
          const double d1 = std::pow(static_cast<double>(x(i, 1)) - static_cast<double>(x(j, 1)), 2);
          const double d2 = std::pow(static_cast<double>(x(i, 2)) - static_cast<double>(x(j, 2)), 2);
          d.push_back(static_cast<float>(std::sqrt(m * (d1 - 0.4 * d2) + 0.001)));
        }
    setData(d);
  }
};

TEST(STEP3, DimensionOfZeroWeightsAbandonsAndRestoresTheData) {
  for (int NPT : {0, 1}) {
    Abandon it;
    PB.NPT = NPT;
    it.K = 1;
    it.run();
    EXPECT_EQ(it.ISKIP, 1);
    EXPECT_NE(it.report.find("\n KORVEX WARNING:    COMPUTATIONS INTERRUPTED.\n"
                             "        A DIMENSION HAS ONLY ZERO WEIGHTS. SOLUTION SKIPPED\n"),
              std::string::npos)
        << it.report;
    EXPECT_NE(it.screen.find("A DIMENSION HAS ONLY ZERO WEIGHTS. SOLUTION SKIPPED"), std::string::npos);
    EXPECT_EQ(it.screen.find(" Hit <RETURN>"), std::string::npos);
    EXPECT_EQ(it.report.find("ITERATIONS STOPPED"), std::string::npos);
    // The next solution's data: record 2 in DIST always; record 1 in DISP
    // unless plots were asked for (NPT = 1) and no cell is missing.
    EXPECT_TRUE(std::equal(it.record2.begin(), it.record2.end(), it.A.DIST.begin()));
    const bool restored = std::equal(it.record1.begin(), it.record1.end(), it.A.DISP.begin());
    EXPECT_EQ(restored, NPT != 1) << NPT;
  }
}

TEST(STEP3, LastSolutionAbandonedRestoresNothing) {
  Abandon it;
  it.K = 2;
  it.run();
  EXPECT_EQ(it.ISKIP, 1);
  EXPECT_FALSE(std::equal(it.record2.begin(), it.record2.end(), it.A.DIST.begin()));
}

}  // namespace
}  // namespace korvex
