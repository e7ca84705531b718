#include "session/job.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/program.h"
#include "core/run.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/work_area.h"
#include "input/STEP0.h"
#include "input/memory_message.h"
#include "session/DRIVER.h"

namespace korvex {

namespace {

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

}  // namespace

void writeBanner() {
  std::vector<std::string> rows;
  for (int r = 0; r < 7; ++r) rows.push_back(bannerRow(r));
  WRITE(CONSOLE, "(///11X,A/11X,A/11X,A/11X,A/11X,A/11X,A/11X,A//11X,'KORVEX    *    VERSION ',A/11X,A/11X,A)", rows[0],
        rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], std::string(VERSION), std::string(kCredit1), std::string(kCredit2));
  WRITE(CONSOLE, "(11X,A)", std::string(CREDIT));
}


namespace {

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

}  // namespace

void jobLoop(std::int64_t capacity) {
  const bool automatic = currentRun().settings.automaticSizes;
  WorkArea AREA;
  std::int64_t NREQ = 0;
  int IEND = 0;
  for (;;) {
    IEND = -1;
    STEP0(NREQ, IEND);
    if (IEND != 0) return;
    AREA.capacity = automatic ? NREQ : capacity;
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

int runJob(Run& run, Console& console, const std::function<void()>& body, const std::function<bool(int)>& finish) {
  const RunBinding bound(run);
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
  // A finish that fails gives its own status (a usage error of the
  // results' labels), else 1.
  if (finish && !finish(status) && status == 0) status = RS.STATUS != 0 ? RS.STATUS : 1;
  if (!closeUnits() && status == 0) status = 1;
  return status;
}

}  // namespace korvex
