// Many decks at once: eight decks run concurrently, each in a folder of its
// own (GNU parallel when it is installed, else xargs -P, with the README's
// recipe), leave exactly the files that the same decks leave when run one
// after the other: reports, NPLT and CPLOT.DAT byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::korvexCommand;
using test::readFile;
using test::runShell;
using test::TempDir;

// Decks that write the punch and plot-data files as well as the report.
const char* const kDecks[] = {
    "tests/data/variants/brk-o32-punch.dek",
    "tests/data/variants/hlm-w32-punch.dek",
    "tests/data/variants/mor-a32-punch.dek",
    "tests/data/variants/wsh-o32-plots-punch.dek",
    "examples/wish-o32.dek",
    "examples/helm-g2.dek",
    "examples/synthetic-q2.dek",
    "examples/kinship-missing-i2.dek",
};

// Folder name -> file name -> bytes, for every run folder under `runs`.
std::map<std::string, std::map<std::string, std::string>> runFiles(const fs::path& runs) {
  std::map<std::string, std::map<std::string, std::string>> all;
  for (const auto& d : fs::directory_iterator(runs))
    for (const auto& f : fs::directory_iterator(d.path()))
      all[d.path().filename().string()][f.path().filename().string()] = readFile(f.path());
  return all;
}

TEST(ConcurrentRuns, EightDecksAtOnceGiveTheReportsOfSerialRuns) {
  TempDir top;
  fs::create_directory(top / "decks");
  for (const char* deck : kDecks) {
    const fs::path from = fs::path(KORVEX_SOURCE_DIR) / deck;
    fs::copy_file(from, top / "decks" / from.filename());
  }
  // The recipe: one folder runs/NAME per deck decks/NAME.dek.
  const std::string korvex = korvexCommand();
  const std::string one = "mkdir -p runs/$n && cd runs/$n && " + korvex + " -q ../../decks/$n.dek report.out";
  const auto serial = runShell(
      "for d in decks/*.dek; do n=$(basename $d .dek); (" + one + ") || exit 1; done && mv runs serial", top.path());
  ASSERT_EQ(serial.status, 0) << serial.out << serial.err;

  const std::string concurrent = test::haveProgram("parallel")
                                     ? "parallel --will-cite -j8 'n={/.}; " + one + "' ::: decks/*.dek"
                                     : "ls decks/*.dek | xargs -P 8 -I{} sh -c 'n=$(basename {} .dek); " + one + "'";
  const auto r = runShell(concurrent, top.path());
  ASSERT_EQ(r.status, 0) << concurrent << "\n" << r.out << r.err;

  const auto expected = runFiles(top / "serial");
  const auto actual = runFiles(top / "runs");
  ASSERT_EQ(expected.size(), 8u);
  for (const auto& [deck, files] : expected) {
    SCOPED_TRACE(deck);
    ASSERT_TRUE(actual.count(deck));
    EXPECT_TRUE(files.count("report.out"));
    if (deck.find("punch") != std::string::npos) {
      EXPECT_TRUE(files.count("NPLT"));
    }
    EXPECT_TRUE(files == actual.at(deck));
  }
  // Nothing written beside the run folders.
  std::vector<std::string> topLevel;
  for (const auto& e : fs::directory_iterator(top.path())) topLevel.push_back(e.path().filename().string());
  EXPECT_EQ(topLevel.size(), 3u);
}

}  // namespace
}  // namespace korvex
