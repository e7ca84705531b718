// The library's entry points: a run of its own for every call, its files in
// memory unless the caller asks for the current directory, and the screen
// kept as text.
#include "korvex/korvex.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api/problem_cards.h"
#include "api/split_loops.h"
#include "core/codes.h"
#include "core/program.h"
#include "core/row_format.h"
#include "core/run.h"
#include "core/units.h"
#include "session/job.h"
#include "session/results_json.h"

namespace korvex {

namespace {

// The screen of a library run: every record kept, the keyboard at its end,
// no pause, nothing cleared.
class ScreenText final : public Console {
 public:
  void writeLine(std::string_view cp437) override {
    text.append(cp437);
    text.push_back('\n');
  }
  bool readLine(std::string& line) override {
    line.clear();
    return false;
  }
  void clear() override {}
  bool waits(Pause) const override { return false; }
  std::string text;
};

// The lines of the fatal error on the screen, from " KORVEX FATAL ERROR"
// on, blanks at the ends of the lines removed.
std::string fatalText(const std::string& screen) {
  const std::size_t at = screen.rfind(" KORVEX FATAL ERROR");
  if (at == std::string::npos) return "";
  std::string out;
  std::istringstream lines(screen.substr(at));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(" KORVEX END")) break;
    const std::size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
    if (a == std::string::npos) {
      if (!out.empty()) break;
      continue;
    }
    if (!out.empty()) out.push_back('\n');
    out.append(line, a, b - a + 1);
  }
  return out;
}

std::string takeFile(const std::string& name) {
  const std::string* text = memoryFile(name);
  return text == nullptr ? std::string() : *text;
}

std::string readWhole(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One analysis on a run of its own: the deck (or the given problem) opened,
// the report in memory or in the current directory, every problem run.
Analysis analyse(std::string_view deck, const GivenProblem* given, const Options& options, bool splitAtAnySize = false) {
  // Up to the capacity whose bytes still fit 64-bit arithmetic.
  if (options.workArea < 0 || options.workArea > std::numeric_limits<std::int64_t>::max() / 4)
    throw Error("korvex: the work area must be 0 (automatic) or a positive number of words");
  if (options.threads < 0) throw Error("korvex: the thread count must be 0 (the machine's cores) or more");
  Run run;
  run.settings.filesInMemory = !options.currentDirectory;
  run.settings.automaticSizes = options.workArea == 0;
  run.settings.threads = resolvedThreads(options.threads);
  run.settings.threadsAtAnySize = splitAtAnySize;
  run.given = given;
  ScreenText screen;
  Analysis a;
  const std::int64_t capacity = options.workArea == 0 ? MAXSIZ : static_cast<std::int64_t>(options.workArea);
  const std::string report = options.reportName;
  const std::string deckName = options.deckName;
  auto body = [&] {
    if (run.settings.filesInMemory) {
      putMemoryFile(deckName, std::string(deck));
      for (const auto& [unit, text] : options.dataFiles) putMemoryFile("fort." + std::to_string(unit), text);
    }
    writeBanner();
    if (!openDeck(deckName)) {
      const std::string reason = "THE INPUT FILE " + deckName + " CANNOT BE READ.";
      fatalError("COMPUTATIONS TERMINATED.", std::span<const std::string>(&reason, 1));
    }
    if (!openWrite(REPORT, report)) {
      const std::string reason = "THE OUTPUT FILE " + report + " CANNOT BE CREATED: " + systemReason() + ".";
      fatalError("COMPUTATIONS TERMINATED.", std::span<const std::string>(&reason, 1));
    }
    setReportUtf8(options.utf8Report);
    if (options.results) RESULTS.start(options.cells);
    jobLoop(capacity);
    endOfRun();
  };
  auto finish = [&](int) {
    RESULTS.finish();
    return true;
  };
  a.status = runJob(run, screen, body, finish);
  {
    const RunBinding bound(run);
    if (run.settings.filesInMemory) {
      a.report = takeFile(report);
      a.punch = takeFile("NPLT");
      a.plotData = takeFile("CPLOT.DAT");
    } else {
      a.report = readWhole(report);
      if (punches(run.parameters)) {
        a.punch = readWhole("NPLT");
        a.plotData = readWhole("CPLOT.DAT");
      }
    }
    a.problems = run.results.problems();
  }
  a.screen = std::move(screen.text);
  if (a.status != 0) a.fatal = fatalText(a.screen);
  return a;
}

}  // namespace

std::string version() { return std::string(VERSION); }

const ProblemResults& Analysis::problem() const {
  if (problems.empty()) throw Error("korvex: the run read no problem");
  return problems.front();
}

Analysis runDeck(std::string_view deck, const Options& options) { return analyse(deck, nullptr, options); }

Analysis runDeckSplittingEveryLoop(std::string_view deck, const Options& options) {
  return analyse(deck, nullptr, options, true);
}

Analysis runDeckFile(const std::string& path, const Options& options) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("korvex: the deck " + path + " cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  Options named = options;
  if (named.deckName == Options{}.deckName) named.deckName = path;
  return analyse(text.str(), nullptr, named);
}

Analysis fit(const Problem& problem, const Options& options) {
  const GivenProblem given = givenProblem(problem);  // throws Error for a malformed problem
  Analysis a = analyse("", &given, options);
  if (a.status != 0) {
    const std::string message = a.fatal.empty() ? std::string("korvex: the analysis failed") : a.fatal;
    throw AnalysisError(message, std::move(a));
  }
  return a;
}

std::string deckOf(const Problem& problem) { return deckText(givenProblem(problem)); }

std::string resultsDocument(const Analysis& analysis, const Names& names, ResultsCells cells) {
  return resultsText(analysis.problems, names, "", analysis.status, cells);
}

}  // namespace korvex
