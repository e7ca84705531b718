// Test scaffolding for the plots and the plot-data file: a temporary working
// directory, a unit table over a console of string streams and a report
// file, and the report read back as lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/units.h"
#include "core/run.h"

namespace korvex::test {

inline std::vector<std::string> readLines(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> lines;
  std::string s;
  while (std::getline(in, s)) lines.push_back(s);
  return lines;
}

class PlotFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvex-plot-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    PB = ParameterBlock{};
    console_ = makeConsole(keys_, screen_, false);
    openUnits(*console_);
    ASSERT_TRUE(openWrite(REPORT, "report.txt"));
  }
  void TearDown() override {
    closeUnits();
    PB = ParameterBlock{};
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A fresh unit table over the same console and an emptied report.
  void reopen() {
    closeUnits();
    openUnits(*console_);
    ASSERT_TRUE(openWrite(REPORT, "report.txt"));
  }
  // Closes the units and returns the report's lines.
  std::vector<std::string> report() {
    closeUnits();
    return readLines(dir_ / "report.txt");
  }
  std::vector<std::string> screenLines() const {
    std::vector<std::string> lines;
    std::istringstream in(screen_.str());
    std::string s;
    while (std::getline(in, s)) lines.push_back(s);
    return lines;
  }

  std::filesystem::path old_, dir_;
  std::istringstream keys_;
  std::ostringstream screen_;
  std::unique_ptr<Console> console_;
};

}  // namespace korvex::test
