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

#include "core/parameters.h"
#include "core/units.h"
#include "core/work_area.h"
#include "tests/support/problem.h"
#include "tests/support/run_deck.h"
#include "core/run.h"

namespace korvex::test {

using Problem = test::ProblemCards;

// The parameter block the control-card reader leaves for such a problem.
inline void setProblem(const Problem& q) {
  PB = test::problemBlock(q);
  computePointers();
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
    dir = test::makeTempDir("korvex-data-" + name + "-");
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
    if (!readRecord(unit, rec)) return {};
    return rec;
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

}  // namespace korvex::test
