/*
 * Keeps one pending results request in a function-local static between two calls: startResults
 * checks and stores it and starts the RESULTS collector, finishResults stops the collector, builds
 * the document and writes it. The checks come before anything is started, so a refusal leaves the
 * state off and finishResults then has nothing to do. Both calls report a failure through refuse,
 * which also sets RS.STATUS to 1.
 */
#include "run/results_run.h"

#include <filesystem>
#include <system_error>

#include "core/results.h"
#include "core/run_state.h"
#include "core/units.h"
#include "run/results_json.h"

namespace korvex {

namespace {

struct Started {
  bool on = false;
  ResultsRequest request;
  Names names;
};

Started& started() {
  static Started s;
  return s;
}

// The same file, or (for files that do not exist yet) the same path.
bool sameOutput(const std::string& a, const std::string& b) {
  // An empty name means that no such file was named, so it matches nothing.
  if (a.empty() || b.empty()) return false;
  if (sameFile(a, b)) return true;
  std::error_code ea, eb;
  const auto pa = std::filesystem::weakly_canonical(a, ea), pb = std::filesystem::weakly_canonical(b, eb);
  // A path that cannot be resolved counts as different from the other.
  return !ea && !eb && pa == pb;
}

bool refuse(const std::string& reason1, const std::string& reason2) {
  WRITE(CONSOLE, "(/' KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.')");
  WRITE(CONSOLE, "(8X,A)", reason1);
  if (!reason2.empty()) WRITE(CONSOLE, "(8X,A)", reason2);
  RS.STATUS = 1;
  return false;
}

// What the results file must not be, or "" when it may be written.
std::string forbiddenTarget(const ResultsRequest& r) {
  if (sameOutput(r.json, r.deck)) return "THE INPUT FILE " + r.deck;
  if (sameOutput(r.json, r.report)) return "THE OUTPUT FILE " + r.report;
  if (sameOutput(r.json, r.labels)) return "THE LABELS FILE " + r.labels;
  if (const std::string data = dataFileOf(r.json); !data.empty()) return "THE DATA FILE " + data;
  for (const char* own : {"NPLT", "CPLOT.DAT"})
    if (sameOutput(r.json, own)) return std::string("THE FILE ") + own + " OF THE RUN";
  return "";
}

}  // namespace

bool startResults(const ResultsRequest& request) {
  Started& s = started();
  // Drops an earlier request first, so its names cannot reach this run's document and an early
  // return leaves nothing pending.
  s = Started{};
  if (request.json.empty()) return true;
  if (const std::string other = forbiddenTarget(request); !other.empty())
    return refuse("THE RESULTS FILE " + request.json + " IS " + other + ".",
                  "IT IS NOT WRITTEN, SO THAT THE FILE IS KEPT. NAME ANOTHER RESULTS FILE.");
  if (!request.labels.empty()) {
    std::string error;
    if (!readNames(request.labels, s.names, error)) return refuse("THE LABELS CANNOT BE USED:", error + ".");
  }
  s.on = true;
  s.request = request;
  RESULTS.start();
  return true;
}

bool finishResults(int status) {
  Started& s = started();
  if (!s.on) return true;
  RESULTS.finish();
  // Cleared before the write, so a second call returns true without writing again, even after a
  // failure.
  s.on = false;
  std::string error;
  const bool written =
      writeResultsFile(s.request.json, resultsDocument(RESULTS.problems(), s.names, s.request.deck, status), error);
  if (!written) refuse("THE RESULTS FILE CANNOT BE WRITTEN:", error + ".");
  return written;
}

}  // namespace korvex
