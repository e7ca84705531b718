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
#include <memory>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/work_area.h"
#include "input/STEP0.h"
#include "input/memory_message.h"
#include "run/DRIVER.h"
#include "run/results_run.h"
#include "run/run_console.h"

namespace korvex {

namespace {

constexpr int kShortName = 12;
const char* const kDefaultReport = "KORVEX.OUT";
// The deck "-" of the command line.
const char* const kStandardInput = "/dev/stdin";

// The name KORVEX in full-block letters: seven rows of six letters, each
// eight columns wide and two columns apart, with strokes two columns thick.
const char* const kLetters[6][7] = {
    {"##    ##", "##   ## ", "##  ##  ", "####    ", "##  ##  ", "##   ## ", "##    ##"},  // K
    {" ###### ", "##    ##", "##    ##", "##    ##", "##    ##", "##    ##", " ###### "},  // O
    {"####### ", "##    ##", "##    ##", "####### ", "##  ##  ", "##   ## ", "##    ##"},  // R
    {"##    ##", "##    ##", "##    ##", "##    ##", " ##  ## ", "  ####  ", "   ##   "},  // V
    {"########", "##      ", "##      ", "######  ", "##      ", "##      ", "########"},  // E
    {"##    ##", " ##  ## ", "  ####  ", "   ##   ", "  ####  ", " ##  ## ", "##    ##"},  // X
};
const char* const kCredit1 = "THE KORVEX PROJECT";
const char* const kCredit2 = "MULTIDIMENSIONAL SCALING OF PROXIMITY DATA";

// Row r of the banner: 58 characters of full blocks (code 219) and blanks.
std::string bannerRow(int r) {
  std::string row;
  for (int k = 0; k < 6; ++k) {
    if (k > 0) row += "  ";
    row += kLetters[k][r];
  }
  for (char& c : row) {
    if (c == '#') c = '\xDB';
  }
  return row;
}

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

void writeBanner() {
  std::vector<std::string> rows;
  for (int r = 0; r < 7; ++r) rows.push_back(bannerRow(r));
  WRITE(CONSOLE, "(///11X,A/11X,A/11X,A/11X,A/11X,A/11X,A/11X,A//11X,'KORVEX    *    VERSION ',A/11X,A/11X,A)", rows[0],
        rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], VERSION, std::string(kCredit1), std::string(kCredit2));
  WRITE(CONSOLE, "(11X,A)", CREDIT);
}

// Opens the report for the deck already open, unless it is the deck or a
// data file; true when it is open.
bool openReport(const std::string& report, const std::string& deck) {
  if (sameFile(report, deck)) {
    dialogueError("THE OUTPUT FILE " + report + " IS THE INPUT FILE " + deck + ".",
                  "IT IS NOT WRITTEN, SO THAT THE INPUT IS KEPT. NAME ANOTHER OUTPUT FILE.");
    return false;
  }
  if (const std::string data = dataFileOf(report); !data.empty()) {
    dialogueError("THE OUTPUT FILE " + report + " IS THE DATA FILE " + data + ".",
                  "IT IS NOT WRITTEN, SO THAT THE DATA ARE KEPT. NAME ANOTHER OUTPUT FILE.");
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
  if (!openReport(request.report, deck)) return false;
  setReportUtf8(request.utf8Report);
  return true;
}

// A problem some array of which exceeds the program's 32-bit word indices
// is refused whatever the capacity, even the largest the command line takes.
bool tooLarge(const WorkArea& AREA, std::int64_t NREQ) { return !regionsIndexable() || AREA.capacity < NREQ; }

// The capacity and the required size in I8; a capacity of more than eight
// digits widens both fields alike, keeping a blank before the number.
void writeSizes(std::int64_t capacity, std::int64_t NREQ) {
  const std::string c = std::to_string(capacity), r = std::to_string(NREQ);
  const size_t digits = std::max(c.size(), r.size());
  const size_t width = digits > 8 ? digits + 1 : 8;
  const auto field = [width](const std::string& s) { return std::string(width - s.size(), ' ') + s; };
  WRITE(REPORT, "(/' MAXIMUM PROBLEM SIZE :',A,' WORDS'/' REQUIRED PROBLEM SIZE:',A)", field(c), field(r));
}

void jobLoop(std::int64_t capacity) {
  WorkArea AREA;
  AREA.capacity = capacity;
  std::int64_t NREQ = 0;
  int IEND = 0;
  for (;;) {
    IEND = -1;
    STEP0(NREQ, IEND);
    if (IEND != 0) return;
    if (tooLarge(AREA, NREQ)) {
      memoryMessage(NREQ, regionsIndexable());
      return;
    }
    AREA.allocate();
    writeSizes(AREA.capacity, NREQ);
    DRIVER(AREA, IEND);
    if (IEND != 0) {
      // The analysis stops the run only after a fatal data error.
      RS.STATUS = 1;
      return;
    }
  }
}

// The files are written out before the end line, which must not show after
// a report that could not be written.
void endOfRun() {
  flushUnits();
  WRITE(CONSOLE, "(/' KORVEX END')");
}

void runDialogue() {
  CLEAR();
  writeBanner();
  if (dialogue()) jobLoop(MAXSIZ);
  endOfRun();
}

void runNamed(const RunRequest& request, std::istream& in) {
  writeBanner();
  if (openNamedFiles(request, in) && startResults({request.json, request.labels, request.deck, request.report}))
    jobLoop(request.workArea);
  endOfRun();
}

// One run on the console: clean parameter block, run state and unit table;
// an unexpected failure is a fatal error; every unit closed at the end.
template <class Body>
int runOn(Console& console, std::ostream& out, Body body) {
  openUnits(console);
  PB = ParameterBlock{};
  RS = RunState{};
  int status = 0;
  try {
    try {
      body();
      status = RS.STATUS;
    } catch (const RunEnded&) {
      throw;
    } catch (const std::exception& e) {
      const std::string reason = std::string("INTERNAL ERROR: ") + e.what();
      fatalError("COMPUTATIONS TERMINATED.", std::span<const std::string>(&reason, 1));
    }
  } catch (const RunEnded& e) {
    status = e.status;
  }
  if (!finishResults(status) && status == 0) status = 1;
  if (!closeUnits() && status == 0) status = 1;
  out.flush();
  return status;
}

}  // namespace

int MAIN(std::istream& in, std::ostream& out, bool terminal, bool plotPause) {
  const std::unique_ptr<Console> screen = makeConsole(in, out, terminal);
  ConsoleUse use;
  use.plotWaits = plotPause;
  const std::unique_ptr<Console> console = useConsole(*screen, use);
  return runOn(*console, out, [] { runDialogue(); });
}

int MAIN(const RunRequest& request, std::istream& in, std::ostream& out, bool terminal) {
  const std::unique_ptr<Console> screen = makeConsole(in, out, terminal);
  const ConsoleUse use{
      .keyboard = false, .clears = false, .hitrWaits = false, .plotWaits = false, .quiet = request.quiet};
  const std::unique_ptr<Console> console = useConsole(*screen, use);
  return runOn(*console, out, [&] { runNamed(request, in); });
}

}  // namespace korvex
