// SIGINT, SIGTERM and SIGHUP sent to a long run at several points of its
// iterations: the run writes out what its report holds, ends it with a
// line saying it was interrupted, leaves no temporary file and no file but
// its own, and exits 128 + the signal (130, 143, 129).
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/decks.h"
#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::korvexCommand;
using test::readFile;
using test::runShell;
using test::TempDir;

// 1000 points of noisy plane distances, solutions in 6 down to 1
// dimensions: a run of some seconds.
std::string longDeck() {
  const int n = 1000;
  std::vector<std::string> c = {"NOISY PLANE", test::i4({n, n, 1, 1, 0, 1, 1, 1, 0}) + "  0.0000",
                                test::i4({0, 6, 1, 0, 30}) + "  1.0E-9  1.0E-9", test::i4({0, 0, 0, 0}),
                                "(10F8.4)"};
  for (int i = 1; i < n; ++i) {
    std::string card;
    for (int j = 0; j < i; ++j) {
      const double d = std::hypot(std::cos(0.37 * i) - std::cos(0.37 * j), std::sin(0.41 * i) - std::sin(0.41 * j)) +
                       0.5 + 0.4 * std::sin(7.0 * i + 3.0 * j);
      char text[16];
      std::snprintf(text, sizeof text, "%8.4f", d);
      card += text;
      if ((j + 1) % 10 == 0 || j + 1 == i) {
        c.push_back(card);
        card.clear();
      }
    }
  }
  c.push_back("END");
  return test::joinCards(c);
}

TEST(Signals, EachEndingSignalAtSeveralPointsMarksTheReportAndEndsWith128PlusTheSignal) {
  struct Signal {
    const char* name;
    int number;
  };
  const Signal signals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
  // The iteration after which the signal is sent, as the screen shows it.
  const char* const points[] = {"^ {10}1 ", "^ {10}3 "};
  const std::string deck = longDeck();
  for (const Signal& s : signals)
    for (const char* point : points) {
      SCOPED_TRACE(std::string(s.name) + " after " + point);
      TempDir dir;
      test::writeFile(dir / "deck.dek", deck);
      const std::string script = korvexCommand() +
                                 " -w auto --json r.json deck.dek out >screen.txt 2>err.txt & p=$!\n"
                                 "until grep -Eq '" +
                                 point +
                                 "' screen.txt || ! kill -0 $p 2>/dev/null; do sleep 0.02; done\n"
                                 "kill -" +
                                 s.name + " $p; wait $p; echo $?";
      const auto r = runShell(script, dir.path());
      EXPECT_EQ(r.out, std::to_string(128 + s.number) + "\n") << readFile(dir / "err.txt");
      const std::string report = readFile(dir / "out");
      const std::string last = " KORVEX FATAL ERROR:  THE RUN WAS INTERRUPTED (SIG" + std::string(s.name) +
                               "); THE REPORT ENDS HERE, INCOMPLETE.\n";
      EXPECT_TRUE(report.ends_with(last)) << report.substr(report.size() > 300 ? report.size() - 300 : 0);
      EXPECT_NE(report.find("JOB TITLE: NOISY PLANE"), std::string::npos);
      EXPECT_NE(readFile(dir / "err.txt").find("korvex: KORVEX FATAL ERROR:  THE RUN WAS INTERRUPTED"),
                std::string::npos);
      EXPECT_EQ(readFile(dir / "deck.dek"), deck);
      std::set<std::string> files;
      for (const auto& e : fs::directory_iterator(dir.path())) files.insert(e.path().filename().string());
      EXPECT_EQ(files, (std::set<std::string>{"deck.dek", "out", "screen.txt", "err.txt", "r.json"}));
    }
}

}  // namespace
}  // namespace korvex
