// The README's recipes for many decks at once (GNU parallel, xargs, the
// Slurm array script), taken from the README as written and run on decks
// named by absolute paths with blanks in the folder and the file names:
// every deck gets its folder under runs/ with the report a direct run of
// the deck writes, and no deck is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::runShell;
using test::TempDir;

const std::string kReadme = test::readFile(fs::path(KORVEX_SOURCE_DIR) / "README.md");

// The README's indented command line that starts with `start`.
std::string commandLine(const std::string& start) {
  std::istringstream in(kReadme);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("    " + start)) return line.substr(4);
  return "";
}

// The README's Slurm array script (its sh block).
std::string slurmScript() {
  const size_t from = kReadme.find("```sh\n#!/bin/sh\n#SBATCH");
  if (from == std::string::npos) return "";
  const size_t body = from + 6;
  return kReadme.substr(body, kReadme.find("```", body) - body);
}

// The recipe with its deck pattern decks/*.dek named by the absolute folder
// in DECKS.
std::string absoluteDecks(std::string recipe) {
  const std::string pattern = "decks/*.dek";
  for (size_t k = recipe.find(pattern); k != std::string::npos; k = recipe.find(pattern, k + 1))
    recipe.replace(k, pattern.size(), "\"$DECKS\"/*.dek");
  return recipe;
}

struct Batch {
  TempDir top;
  fs::path decks, work, bin;
  std::vector<std::string> names = {"wish o32", "helm g2"};
  std::vector<std::string> sources = {"wish-o32.dek", "helm-g2.dek"};

  Batch() : decks(top / "deck folder" / "decks"), work(top / "work dir"), bin(top / "bin") {
    fs::create_directories(decks);
    fs::create_directories(work);
    fs::create_directories(bin);
    fs::create_symlink(std::getenv("KORVEX_EXE"), bin / "korvex");
    for (size_t k = 0; k < names.size(); ++k)
      fs::copy_file(fs::path(KORVEX_SOURCE_DIR) / "examples" / sources[k], decks / (names[k] + ".dek"));
  }

  std::string environment() const {
    return "DECKS=" + quoted(decks.string()) + " PATH=" + quoted(bin.string()) + ":\"$PATH\" ";
  }

  // Every deck's report under runs/NAME/ equals a direct run's; the decks
  // are as they were.
  void expectEveryRun(const std::string& recipe) const {
    for (size_t k = 0; k < names.size(); ++k) {
      const fs::path source = fs::path(KORVEX_SOURCE_DIR) / "examples" / sources[k];
      TempDir direct;
      ASSERT_EQ(runShell(test::korvexCommand() + " -q " + quoted(source.string()) + " report.out", direct.path()).status,
                0);
      const fs::path report = work / "runs" / names[k] / "report.out";
      ASSERT_TRUE(fs::exists(report)) << recipe << ": " << report;
      EXPECT_EQ(test::readFile(report), test::readFile(direct / "report.out")) << recipe;
      EXPECT_EQ(test::readFile(decks / (names[k] + ".dek")), test::readFile(source)) << recipe;
    }
  }
};

TEST(BatchRecipes, EachRecipeOfTheReadmeRunsDecksNamedByAbsolutePathsWithBlanks) {
  ASSERT_NE(std::getenv("KORVEX_EXE"), nullptr);
  struct Recipe {
    const char* what;
    std::string command;
    const char* needs;
  };
  const Recipe recipes[] = {
      {"GNU parallel", commandLine("parallel "), "parallel"},
      {"xargs", commandLine("printf '%s\\0' decks/*.dek | xargs "), "xargs"},
  };
  for (const Recipe& r : recipes) {
    SCOPED_TRACE(r.what);
    ASSERT_FALSE(r.command.empty()) << "the README has no " << r.what << " recipe";
    if (!test::haveProgram(r.needs)) {
      ADD_FAILURE() << r.needs << " is not installed";
      continue;
    }
    const Batch b;
    const auto run = runShell(b.environment() + "bash -c " + quoted(absoluteDecks(r.command)), b.work);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    b.expectEveryRun(r.what);
  }

  SCOPED_TRACE("Slurm array script");
  const std::string script = slurmScript();
  ASSERT_FALSE(script.empty()) << "the README has no Slurm array script";
  const Batch b;
  test::writeFile(b.work / "korvex-array.sh", absoluteDecks(script));
  for (size_t task = 1; task <= b.names.size(); ++task) {
    const auto run = runShell(b.environment() + "SLURM_ARRAY_TASK_ID=" + std::to_string(task) + " sh korvex-array.sh",
                              b.work);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
  }
  b.expectEveryRun("Slurm array script");
}

}  // namespace
}  // namespace korvex
