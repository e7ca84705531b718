// The run: console dialogue (or the names of the command line), banner, job
// loop, size check, end.
//
// Contract (see run/MAIN.h): the dialogue asks for the input deck and the
// report file, both in the current directory; a command-line run takes both
// names from its request and never reads the keyboard; the job loop then reads and
// analyses one problem after the other until an end card, the end of the
// deck or a fatal error. The screen ends with " KORVEX END" except after an
// immediate stop (stopRun).
//
// Decisions:
// - A file name is used whole, however long (cutting it to 12 characters
//   could open or overwrite a file the user did not name). A name of up to
//   12 characters that is not found is still shown right-aligned in 14
//   columns; a longer one is shown whole after two blanks.
// - The report is refused, before anything is written, when it is the input
//   deck under any name; an existing deck that cannot be read, and a report
//   that cannot be created, are refused the same way.
// - The report is refused in the same way when it is an existing data file
//   "fort.N" of the current directory (N a unit that INDATA may name) under
//   any name: opening the report empties it before a problem can read its
//   matrices from it, so the user's data would be lost.
// - End of input at a prompt is an empty reply (the unit table does this),
//   so a piped run never waits.
// - Exit status: 0 after a normal end (also when no deck name is given),
//   1 when the deck is not found or cannot be used, after the memory message,
//   when DRIVER ends the run (it does so only after a fatal data error) and
//   after any fatal error. An unexpected failure inside the program
//   (a C++ exception) is written as a fatal error and ends with status 1.
// - A command-line run writes the same report as the dialogue given the
//   same names: its screen has the banner, the messages, the iteration
//   histories and the plots, but no prompt and no pause, and it is never
//   cleared; a deck that is not found or cannot be read is a fatal error.
// - The size check compares NREQ with the capacity of the run (the build's
//   MAXSIZ, or the command line's work area); the report shows that capacity.
// - Every run starts from a clean parameter block, run state and unit table,
//   and leaves no unit open, so runs in one process do not disturb each other.
#include "run/MAIN.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/run.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/work_area.h"
#include "run/results_run.h"
#include "session/job.h"
#include "session/run_console.h"

namespace korvex {

namespace {

constexpr int kShortName = 12;
const char* const kDefaultReport = "KORVEX.OUT";
// The deck "-" of the command line.
const char* const kStandardInput = "/dev/stdin";
const char* const kStandardOutput = "/dev/stdout";

// One reply from the console, whole however long, trailing blanks removed.
std::string askName() {
  std::string buf = readReply();
  const size_t last = buf.find_last_not_of(' ');
  buf.erase(last == std::string::npos ? 0 : last + 1);
  return buf;
}

bool noReply(const std::string& name) { return name.empty() || name.front() == ' '; }

void writeNotFound(const std::string& reply, const char* what) {
  const std::string name = visibleText(reply);
  if (static_cast<int>(name.size()) <= kShortName) {
    std::string held = name;
    held.resize(kShortName, ' ');
    WRITE(CONSOLE, std::string("(/' File ',A14,' ") + what + "'/)", held);
  } else {
    WRITE(CONSOLE, std::string("(/' File  ',A,' ") + what + "'/)", name);
  }
}

// A fatal error of the dialogue: no report is open yet, so it goes to the
// screen only, and the run goes on to its end.
void dialogueError(const std::string& reason1, const std::string& reason2) {
  WRITE(CONSOLE, "(/' KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.')");
  WRITE(CONSOLE, "(8X,A)", visibleText(reason1));
  if (!reason2.empty()) WRITE(CONSOLE, "(8X,A)", visibleText(reason2));
  RS.STATUS = 1;
}

// Opens the report for the deck already open, unless it is the deck or a
// data file; true when it is open.
bool openReport(const std::string& report, const std::string& deck) {
  if (sameFile(report, deck)) {
    dialogueError("THE OUTPUT FILE " + report + " IS THE INPUT FILE " + deck + ".",
                  "IT IS NOT WRITTEN, SO THAT THE INPUT IS KEPT. NAME ANOTHER OUTPUT FILE.");
    return false;
  }
  if (const std::string input = inputFileOf(report); !input.empty()) {
    dialogueError("THE OUTPUT FILE " + report + " IS " + input + ".",
                  "IT IS NOT WRITTEN, SO THAT THE INPUT IS KEPT. NAME ANOTHER OUTPUT FILE.");
    return false;
  }
  if (!openWrite(REPORT, report)) {
    dialogueError("THE OUTPUT FILE " + report + " CANNOT BE CREATED: " + systemReason() + ".", "");
    return false;
  }
  return true;
}

// The dialogue: true when the deck and the report are open.
bool dialogue() {
  WRITE(CONSOLE, "(/////' Enter name of input file ---> ')");
  const std::string deck = askName();
  if (noReply(deck)) {
    CLEAR();
    return false;
  }
  if (!fileExists(deck)) {
    CLEAR();
    writeNotFound(deck, "not found!");
    RS.STATUS = 1;
    return false;
  }
  if (!openDeck(deck)) {
    CLEAR();
    writeNotFound(deck, "cannot be read!");
    RS.STATUS = 1;
    return false;
  }

  WRITE(CONSOLE, "(//' Enter name of output file ---> ')");
  std::string report = askName();
  CLEAR();
  if (noReply(report)) {
    report = kDefaultReport;
    WRITE(CONSOLE, "(' Name of output file: ',A)", report);
  }
  if (!openReport(report, deck)) return false;
  WRITE(CONSOLE, "(/' Wait please!'/)");
  return true;
}

// The files a command line names: true when the deck and the report are
// open. The deck "-" is standard input, read whole at once and known by the
// name of its device, so the file checks of the report and the punch file
// see the file it comes from.
bool openNamedFiles(const RunRequest& request, std::istream& in) {
  if (!request.labels.empty()) protectInput(request.labels, "THE LABELS FILE");
  const bool fromInput = request.deck == "-";
  const std::string deck = fromInput ? std::string(kStandardInput) : request.deck;
  if (!fromInput && !fileExists(deck)) {
    dialogueError("THE INPUT FILE " + deck + " IS NOT FOUND.", "");
    return false;
  }
  if (!(fromInput ? openDeck(deck, in) : openDeck(deck))) {
    dialogueError("THE INPUT FILE " + deck + " CANNOT BE READ.", "");
    return false;
  }
  // The report "-" is standard output, known by its device name so that the
  // file checks see the file it goes to.
  if (!openReport(request.report == "-" ? std::string(kStandardOutput) : request.report, deck)) return false;
  setReportUtf8(request.utf8Report);
  return true;
}

void runDialogue() {
  CLEAR();
  writeBanner();
  if (dialogue()) jobLoop(MAXSIZ);
  endOfRun();
}

void runNamed(const RunRequest& request, std::istream& in, ResultsFile& results) {
  writeBanner();
  if (openNamedFiles(request, in) &&
      results.start({request.json, request.labels, request.deck, request.report, request.jsonCells, request.threads}))
    jobLoop(request.workArea);
  endOfRun();
}

// A run of the command line: its files in the current directory.
int runHere(Console& console, std::ostream& out, const std::function<void()>& body,
            const std::function<bool(int)>& finish = {}) {
  Run run;
  run.settings.filesInMemory = false;
  run.settings.threads = resolvedThreads(0);
  const int status = runJob(run, console, body, finish);
  out.flush();
  return status;
}

}  // namespace

int MAIN(std::istream& in, std::ostream& out, bool terminal, bool plotPause, ScreenEncoding encoding) {
  const std::unique_ptr<Console> screen = makeConsole(in, out, terminal, encoding);
  ConsoleUse use;
  use.plotWaits = plotPause;
  const std::unique_ptr<Console> console = useConsole(*screen, use);
  return runHere(*console, out, [] { runDialogue(); });
}

int MAIN(const RunRequest& request, std::istream& in, std::ostream& out, bool terminal, std::ostream* err) {
  const bool screenToErr = err != nullptr && (request.report == "-" || request.json == "-");
  const std::unique_ptr<Console> screen =
      makeConsole(in, screenToErr ? *err : out, terminal && !screenToErr, request.screen);
  const ConsoleUse use{.keyboard = false,
                       .clears = false,
                       .hitrWaits = false,
                       .plotWaits = false,
                       .quiet = request.quiet,
                       .diagnostics = screenToErr ? nullptr : err};
  const std::unique_ptr<Console> console = useConsole(*screen, use);
  ResultsFile results;
  Run run;
  run.settings.filesInMemory = false;
  run.settings.automaticSizes = request.automaticSizes;
  run.settings.threads = resolvedThreads(request.threads);
  run.settings.interrupt = request.interrupt;
  run.settings.punchFile = request.punch;
  run.settings.plotDataFile = request.plotData;
  const int status = runJob(
      run, *console, [&] { runNamed(request, in, results); }, [&](int s) { return results.finish(s); });
  out.flush();
  return status;
}

}  // namespace korvex
