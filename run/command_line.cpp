/*
 * Turns the argument vector into a CommandLine that asks for a run, the dialogue or an exit with a
 * status. addOptions ties each option either straight to a field of the request or to Given, which
 * holds the values that must be converted or checked against others. CLI11 fills both while
 * parsing and checks single values; finish then tests the combinations and lays Given over the
 * request. Help and version text go to out, usage errors to err.
 */
#include "run/command_line.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>

#include "core/program.h"

namespace korvex {

namespace {

// The largest work area the option takes: its bytes still fit 64-bit
// arithmetic.
constexpr std::int64_t kLargestWorkArea = INT64_MAX / 4;

// Heads the help and also closes each usage error, so it has to be kept in step with the
// positional names in addOptions by hand.
const char* const kUsage = "Usage: korvex [OPTIONS] DECK [REPORT]";

const char* const kDescription =
    "KORVEX: multidimensional scaling of proximity data.\n"
    "Runs every problem of the input DECK (a file of card images; - reads standard\n"
    "input) and writes the report to REPORT (default KORVEX.OUT), without prompts\n"
    "and without pauses. NPLT and CPLOT.DAT (or the files --punch and --plot-data\n"
    "name) and the data files fort.N are written and read in the current directory.\n"
    "Started without arguments, KORVEX asks for the two names instead.";

const char* const kFooter =
    "Exit status:\n"
    "  0  normal end\n"
    "  1  a fatal error in the deck (the report and the screen say which)\n"
    "  2  a usage error\n"
    "\n"
    "Example:\n"
    "  korvex -q -w 4000000 study.dek study.out";

// Values an option fills before they are checked together.
struct Given {
  std::string deck;
  std::string report;
  std::string encoding = "cp437";
  std::string screen;  // empty: the locale's
  std::string workArea;  // a number of words, "auto", or empty for the default
  std::string jsonCells;  // none, observed, all, or empty for the default
  bool noPlotPause = false;
};

// CLI11 keeps references to r and g and writes through them during the parse, so both must outlive
// it. An option that is not given leaves its field as it was.
void addOptions(CLI::App& app, RunRequest& r, Given& g) {
  app.add_option("DECK", g.deck, "input deck; - reads standard input")->type_name("");
  app.add_option("REPORT", g.report, "report (default KORVEX.OUT; - standard output)")->type_name("");
  app.add_option("-w,--work-area", g.workArea,
                 "work area in 4-byte words (default " + std::to_string(MAXSIZ) + "),\nauto: sized to each problem")
      ->type_name("WORDS|auto")
      ->check(CLI::Validator(
          [](const std::string& v) -> std::string {
            // A validator answers with the error text, and an empty string accepts the value. The
            // word auto has to pass before the numeric check, which would refuse it.
            if (v == "auto") return "";
            // The range starts at 1, so 0 is refused; CLI11's own wording is replaced by one that
            // also mentions auto.
            const std::string range = CLI::Range(std::int64_t{1}, kLargestWorkArea)(v);
            return range.empty() ? "" : "expected a positive number of words, or auto, not " + v;
          },
          ""));
  // The empty description keeps the range out of the help, where CLI11 would add it to the type
  // name; the check itself still applies.
  app.add_option("--threads", r.threads, "threads to use (0, the default: every core)")
      ->type_name("N")
      ->check(CLI::Range(0, 4096).description(""));
  app.add_flag("-q,--quiet", r.quiet, "nothing on the screen but warnings and errors");
  app.add_option("--report-encoding", g.encoding, "characters of the report: cp437 (default) or utf-8")
      ->type_name("cp437|utf-8")
      ->check(CLI::IsMember({"cp437", "utf-8"}).description(""));
  app.add_option("--screen-encoding", g.screen, "characters of the screen: cp437 or utf-8\n(default: utf-8 when the locale is UTF-8)")
      ->type_name("cp437|utf-8")
      ->check(CLI::IsMember({"cp437", "utf-8"}).description(""));
  app.add_option("--punch", r.punch, "the punch file of NPH 1 (default NPLT)")->type_name("FILE");
  app.add_option("--plot-data", r.plotData, "the plot-data file of NPH 1 (default CPLOT.DAT)")->type_name("FILE");
  app.add_option("--json", r.json, "also write every result to FILE (- standard\noutput) as one JSON document\n(share/korvex/results.schema.json)")
      ->type_name("FILE");
  app.add_option("--json-cells", g.jsonCells,
                 "per-cell arrays of the results file: all\n"
                 "(default) both \"cells\" (the observed cells:\n"
                 "data, distance, disparity) and \"fit_cells\"\n"
                 "(every cell as the fits take it); observed\n"
                 "\"cells\" only; none neither")
      ->type_name("none|observed|all")
      ->check(CLI::IsMember({"none", "observed", "all"}).description(""));
  app.add_option("--labels", r.labels,
                 "names for the results file: the stimuli one a\nline, then a line -- and the subjects")
      ->type_name("FILE");
  app.add_flag("--no-plot-pause", g.noPlotPause, "alone: the dialogue, plots not stopping");
}

// The help's usage line is ours: CLI11 would show DECK as optional, since
// --no-plot-pause alone holds the dialogue.
class HelpFormatter final : public CLI::Formatter {
 public:
  // Both arguments are ignored, so the line does not follow the options that are registered.
  std::string make_usage(const CLI::App*, std::string) const override { return std::string(kUsage) + "\n"; }
};

std::string versionText() { return "korvex " + std::string(VERSION) + "\ndefault work area " + std::to_string(MAXSIZ) + " words"; }

int usageError(std::ostream& err, const std::string& what) {
  err << "korvex: " << what << '\n' << kUsage << '\n';
  return kUsageError;
}

// The request from the values given, or a usage error.
CommandLine finish(const Given& g, const RunRequest& r, const CLI::App& app, std::ostream& err) {
  // A fresh CommandLine is in Dialogue mode, which is why the dialogue branch below can return it
  // without setting a mode.
  CommandLine cl;
  cl.plotPause = !g.noPlotPause;
  if (!g.screen.empty()) cl.screen = g.screen == "utf-8" ? ScreenEncoding::utf8 : ScreenEncoding::cp437;
  if (g.deck.empty()) {
    // Only the plot pause and the screen encoding of the dialogue can be set
    // without a deck.
    const std::size_t dialogueOptions = app.count("--no-plot-pause") + app.count("--screen-encoding");
    // parse_order has one entry for each value or flag given, so equal numbers mean nothing else
    // was on the line. --no-plot-pause with --screen-encoding utf-8 gives 2 and 2, the dialogue;
    // adding -q gives 2 against 3, a usage error.
    const bool dialogue = dialogueOptions > 0 && app.parse_order().size() == dialogueOptions;
    if (dialogue) return cl;
    cl.mode = CommandLine::Mode::Exit;
    cl.status = usageError(
        err, app.count("DECK") ? "the deck name is empty" : "no input deck is named (DECK, or - for standard input)");
    return cl;
  }
  // The count tells an explicitly empty name from an omitted one, which is legal and keeps the
  // default.
  if (app.count("REPORT") && g.report.empty()) {
    cl.mode = CommandLine::Mode::Exit;
    cl.status = usageError(err, "the report name is empty");
    return cl;
  }
  // Both documents would be mixed in one stream.
  if (g.report == "-" && r.json == "-") {
    cl.mode = CommandLine::Mode::Exit;
    cl.status = usageError(err, "the report and --json cannot both be - (standard output)");
    return cl;
  }
  if (r.punch.empty() || r.plotData.empty()) {
    cl.mode = CommandLine::Mode::Exit;
    cl.status = usageError(err, std::string(r.punch.empty() ? "--punch" : "--plot-data") + " names no file");
    return cl;
  }
  if (r.punch == "-" || r.plotData == "-") {
    cl.mode = CommandLine::Mode::Exit;
    cl.status = usageError(err, std::string(r.punch == "-" ? "--punch" : "--plot-data") +
                                    " names a file, not - (standard output)");
    return cl;
  }
  if (!r.labels.empty() && r.json.empty()) {
    cl.mode = CommandLine::Mode::Exit;
    cl.status = usageError(err, "--labels names the stimuli of the results file: it needs --json");
    return cl;
  }
  // Given starts with an empty string rather than "all", so that an option actually typed can be
  // told from the default here.
  if (!g.jsonCells.empty() && r.json.empty()) {
    cl.mode = CommandLine::Mode::Exit;
    cl.status = usageError(err, "--json-cells chooses the arrays of the results file: it needs --json");
    return cl;
  }
  cl.mode = CommandLine::Mode::Run;
  // The whole request is copied first; the fields set below would be lost if this came after them.
  cl.request = r;
  cl.request.deck = g.deck;
  if (!g.report.empty()) cl.request.report = g.report;
  cl.request.utf8Report = g.encoding == "utf-8";
  cl.request.automaticSizes = g.workArea == "auto";
  // An omitted option and "all" both end in the last case.
  cl.request.jsonCells = g.jsonCells == "none"       ? ResultsCells::None
                         : g.jsonCells == "observed" ? ResultsCells::Observed
                                                     : ResultsCells::All;
  // The word auto must not reach stoll, which throws on text that is no number; the request then
  // keeps its initial workArea beside automaticSizes.
  if (!g.workArea.empty() && !cl.request.automaticSizes) cl.request.workArea = std::stoll(g.workArea);
  return cl;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app(kDescription, "korvex");
  app.footer(kFooter);
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_version_flag("--version", versionText());
  RunRequest r;
  Given g;
  addOptions(app, r, g);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success&) {
    // Success derives from ParseError, so its handler must come first, or --help would end as a
    // usage error. The status keeps its initial 0.
    CommandLine cl;
    cl.mode = CommandLine::Mode::Exit;
    const std::string help = app.help();
    // Help and version both arrive here; the count tells them apart, and the version wins when
    // both are given.
    out << (app.count("--version") ? versionText() + "\n" : help);
    return cl;
  } catch (const CLI::ParseError& e) {
    CommandLine cl;
    cl.mode = CommandLine::Mode::Exit;
    std::string what = e.what();
    // A CLI11 message may span lines; joining them keeps the fault on one line above the usage
    // line.
    for (char& c : what)
      if (c == '\n') c = ' ';
    cl.status = usageError(err, what);
    return cl;
  }
  return finish(g, r, app, err);
}

}  // namespace korvex
