// Approved outputs: every deck of the repository (examples/, tests/data/decks/,
// tests/data/variants/) runs whole, and its report, screen transcript, NPLT and
// CPLOT.DAT must equal, byte for byte, the files kept under
// tests/data/expected/<folder>/<deck>.{report,screen,nplt,cplot}; the results
// document that `korvex --json` writes for the deck (with the deck's labels
// file, when it has one) is approved as <deck>.json.
//
// A difference fails with the first differing lines. To approve a change,
// regenerate the expected files and review the diff before committing it:
//
//     KORVEX_UPDATE_EXPECTED=1 build/approved_outputs_test
//
// An expected file that is absent means that the run must not write that file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_deck.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

struct ApprovedDeck {
  std::string folder;  // relative to the source tree, e.g. "examples"
  std::string name;    // file name without ".dek"
};

std::vector<ApprovedDeck> allDecks() {
  std::vector<ApprovedDeck> decks;
  for (const char* folder : {"examples", "tests/data/decks", "tests/data/variants"}) {
    const fs::path dir = fs::path(KORVEX_SOURCE_DIR) / folder;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".dek") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    for (const auto& n : names) decks.push_back({folder, n});
  }
  return decks;
}

fs::path expectedDir(const ApprovedDeck& d) {
  std::string tag = d.folder;
  std::replace(tag.begin(), tag.end(), '/', '-');
  return fs::path(KORVEX_SOURCE_DIR) / "tests" / "data" / "expected" / tag;
}

std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The first differing line with two lines of context on either side.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  const auto e = splitLines(expected), a = splitLines(actual);
  size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  std::ostringstream out;
  out << "first difference at line " << i + 1 << " (expected " << e.size() << " lines, got " << a.size() << ", "
      << expected.size() << " vs " << actual.size() << " bytes)\n";
  const size_t from = i >= 2 ? i - 2 : 0;
  for (size_t k = from; k < i + 3; ++k) {
    if (k < e.size()) out << "  expected " << k + 1 << ": |" << e[k] << "|\n";
    if (k < a.size()) out << "  actual   " << k + 1 << ": |" << a[k] << "|\n";
  }
  return out.str();
}

// The results document of the installed program's command line for the
// deck, run as deck.dek in a fresh folder; empty when none was written.
std::string resultsDocument(const ApprovedDeck& d, const std::string& deck) {
  const char* exe = std::getenv("KORVEX_EXE");
  if (exe == nullptr) return "";
  const fs::path dir = makeTempDir("korvex-approved-");
  writeFile(dir / "deck.dek", deck);
  std::string command = "cd '" + dir.string() + "' && '" + exe + "' -q --json results.json";
  const fs::path labels = fs::path(KORVEX_SOURCE_DIR) / d.folder / (d.name + ".labels");
  if (fs::exists(labels)) {
    fs::copy_file(labels, dir / "deck.labels");
    command += " --labels deck.labels";
  }
  command += " deck.dek >/dev/null 2>&1 </dev/null";
  [[maybe_unused]] const int status = std::system(command.c_str());
  const std::string doc = fs::exists(dir / "results.json") ? readFile(dir / "results.json") : "";
  std::error_code ec;
  fs::remove_all(dir, ec);
  return doc;
}

class Approved : public ::testing::TestWithParam<ApprovedDeck> {};

TEST_P(Approved, OutputsEqualTheApprovedFiles) {
  const ApprovedDeck& d = GetParam();
  const std::string deck = readFile(fs::path(KORVEX_SOURCE_DIR) / d.folder / (d.name + ".dek"));
  ASSERT_FALSE(deck.empty());
  const RunResult r = runDeck(deck);
  if (std::getenv("KORVEX_EXE") == nullptr) GTEST_SKIP() << "KORVEX_EXE is not set";
  const std::string json = resultsDocument(d, deck);
  struct Output {
    const char* suffix;
    std::string bytes;
    bool written;
  };
  const Output outputs[] = {{".report", r.report, r.exists("KORVEX.OUT")},
                            {".screen", r.screen, true},
                            {".nplt", r.file("NPLT"), r.exists("NPLT")},
                            {".cplot", r.file("CPLOT.DAT"), r.exists("CPLOT.DAT")},
                            {".json", json, !json.empty()}};
  const fs::path dir = expectedDir(d);
  if (std::getenv("KORVEX_UPDATE_EXPECTED") != nullptr) {
    // An update is a deliberate act on a developer's machine: under CI it
    // would pass whatever the outputs are, so there it fails.
    if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true")
      FAIL() << "KORVEX_UPDATE_EXPECTED is set under CI (CI=true): approved outputs are never updated there";
    fs::create_directories(dir);
    for (const Output& o : outputs) {
      const fs::path p = dir / (d.name + o.suffix);
      std::error_code ec;
      if (o.written)
        writeFile(p, o.bytes);
      else
        fs::remove(p, ec);
    }
    GTEST_SKIP() << "expected files written to " << dir;
  }
  for (const Output& o : outputs) {
    const fs::path p = dir / (d.name + o.suffix);
    const bool approved = fs::exists(p);
    EXPECT_EQ(o.written, approved) << p
                                   << (approved ? " is approved but was not written"
                                                : " was written but is not approved");
    if (!o.written || !approved) continue;
    const std::string want = readFile(p);
    EXPECT_TRUE(want == o.bytes) << p << ": " << firstDifference(want, o.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Decks, Approved, ::testing::ValuesIn(allDecks()),
                         [](const ::testing::TestParamInfo<ApprovedDeck>& i) {
                           std::string n = i.param.folder + "_" + i.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace korvex::test
