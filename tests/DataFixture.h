// A small fixture for the data-input stages run on their own: a problem set
// by hand in the parameter block (as the control-card reader would leave it),
// a work area, a deck and data files in a fresh temporary folder that is the
// current directory for the test, a report file, and a console whose input
// is empty (every pause returns at once).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/AREA.h"
#include "run/PARAM.h"
#include "run/UNITS.h"

namespace korvex::testing {

struct Problem {
  int NROW = 4;
  int NCOL = 0;  // 0: as NROW (square data)
  int NS = 1;
  int NDTYP = 1;
  int NSIM = 0;
  int NWC = 0;
  double CUT = 0.0;
  int NWE = 0;
  int NDIM = 2;
  int NDMN = 2;
  int NDT = 0;
  int INDATA = 1;
  int NOULB = 0;
  int IDEBUG = 0;
  int NDMX = 0;
};

// The parameter block the control-card reader leaves for such a problem.
inline void setProblem(const Problem& q) {
  ParameterBlock p;
  p.NROW = q.NROW;
  p.NCOL = q.NCOL == 0 ? q.NROW : q.NCOL;
  p.NS = q.NS;
  p.NDTYP = q.NDTYP;
  p.NSIM = q.NSIM;
  p.NPS = 1;
  p.NWC = q.NWC;
  p.NDEG = 1;
  p.CUT = q.CUT;
  p.NWE = q.NWE;
  p.NDIM = q.NDIM;
  p.NDMN = q.NDMN;
  p.MAXIT = 30;
  p.EPSI = 0.001f;
  p.STMIN = 0.005;
  p.NDT = q.NDT;
  p.INDATA = q.INDATA;
  p.NOULB = q.NOULB;
  p.IDEBUG = q.IDEBUG;
  p.N = p.NSIM >= 4 ? p.NROW + p.NCOL : p.NROW;
  p.NSQ = p.N * p.N;
  p.NSQS = p.NSQ * p.NS;
  p.NCELL = p.NSIM > 1 ? p.NSQ : p.N * (p.N - 1) / 2;
  p.NTOT = p.NCELL * p.NS;
  p.NDMX = p.NDTYP == 3 ? (q.NDMX > 0 ? q.NDMX : std::min(p.NTOT, 1000)) : 0;
  p.MDIM = p.NDIM;
  p.MDIM1 = p.NDIM + 1;
  p.MDIM2 = p.NDIM * p.NDIM;
  p.NSOL = p.NDIM - p.NDMN + 1;
  p.ICOND = p.NWC == 0 ? 0 : 1;
  p.INTCPT = p.NDTYP == 1 ? 0 : 1;
  p.MISSING = 9.0E20f;
  PB = p;
  POINTERS();
}

class DataTest : public ::testing::Test {
 protected:
  std::filesystem::path home;
  std::filesystem::path dir;
  std::istringstream keys;
  std::ostringstream screen;
  std::unique_ptr<Console> console;
  WorkArea area;
  bool closed = false;

  void SetUp() override {
    home = std::filesystem::current_path();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir = std::filesystem::temp_directory_path() / ("korvex-data-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    console = makeConsole(keys, screen, false);
    openUnits(*console);
    ASSERT_TRUE(openWrite(REPORT, "report.txt"));
  }
  void TearDown() override {
    closeUnits();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
  }

  static void writeFile(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
  }
  // The deck: the given cards, one a line.
  void deck(const std::string& text) {
    writeFile("deck.dek", text);
    ASSERT_TRUE(openDeck("deck.dek"));
  }
  void problem(const Problem& q) {
    setProblem(q);
    area.allocate();
  }

  // Closes the units (scratch records are gone afterwards) and returns the report.
  std::string report() {
    if (!closed) closeUnits();
    closed = true;
    std::ifstream in(dir / "report.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  // The next record of a scratch unit, its first n values; empty at the end.
  static std::vector<float> nextRecord(int unit, int n) {
    std::vector<float> rec(static_cast<size_t>(n));
    if (!READU(unit, rec)) return {};
    return rec;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

}  // namespace korvex::testing
