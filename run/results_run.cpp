#include "run/results_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <system_error>

#include "core/results.h"
#include "core/run.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/workers.h"
#include "session/results_json.h"

namespace korvex {

namespace {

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
  for (const std::string* own : {&currentRun().settings.punchFile, &currentRun().settings.plotDataFile})
    if (sameOutput(r.json, *own)) return "THE FILE " + *own + " OF THE RUN";
  return "";
}

// Why the results file could not be written where it is named, or "": a
// folder of that name, or a folder that does not exist or is not writable.
std::string unwritable(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::strerror(EISDIR);
  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // The folder's own reason first: a path through a regular file is not a
  // permission the user lacks.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
      longest > 0 && target.filename().string().size() > static_cast<std::size_t>(longest))
    return std::strerror(ENAMETOOLONG);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

// The exit status of a usage error: labels that do not fit.
constexpr int kUsageError = 2;

}  // namespace

bool ResultsFile::start(const ResultsRequest& request) {
  *this = ResultsFile{};
  if (request.json.empty()) return true;
  // Standard output ("-") is no file of the run's; any other name is
  // checked before the computation starts.
  const bool toOutput = request.json == "-";
  if (const std::string why = toOutput ? "" : unwritable(request.json); !why.empty())
    return refuse("THE RESULTS FILE " + request.json + " CANNOT BE CREATED: " + why + ".", "");
  if (const std::string other = toOutput ? "" : forbiddenTarget(request); !other.empty())
    return refuse("THE RESULTS FILE " + request.json + " IS " + other + ".",
                  "IT IS NOT WRITTEN, SO THAT THE FILE IS KEPT. NAME ANOTHER RESULTS FILE.");
  if (!request.labels.empty()) {
    std::string error;
    if (!readNames(request.labels, names_, error, &subjectsLine_)) {
      refuse("THE LABELS CANNOT BE USED:", error + ".");
      RS.STATUS = kUsageError;
      return false;
    }
  }
  on_ = true;
  request_ = request;
  RESULTS.start(request.cells);
  return true;
}

bool ResultsFile::finish(int status) {
  if (!on_) return true;
  RESULTS.finish();
  on_ = false;
  if (!request_.labels.empty()) {
    // Every problem must have a name for each of its stimuli (and subjects).
    for (const ProblemResults& p : RESULTS.problems()) {
      if (p.N == 0) continue;  // a problem refused before its counts
      if (const std::string why = namesMismatch(names_, request_.labels, subjectsLine_, p.N, p.NS); !why.empty()) {
        refuse("THE LABELS CANNOT BE USED:", why + "; THE RESULTS FILE IS NOT WRITTEN.");
        RS.STATUS = kUsageError;
        return false;
      }
    }
  }
  std::string error;
  // The blocks of a per-cell array are formatted in the run's own workers,
  // each block a piece.
  Run& run = currentRun();
  const RunPieces inRunThreads = [&run](int count, const std::function<void(int)>& piece) {
    splitLoop(run, 0, count - 1, 1e12, [&](int first, int last) {
      for (int b = first; b <= last; ++b) piece(b);
    });
  };
  const bool written = writeResultsFile(request_.json, RESULTS.problems(), names_, request_.deck, status,
                                        request_.cells, request_.threads > 0 ? request_.threads : run.settings.threads,
                                        error, inRunThreads, &rooms_);
  if (!written) refuse("THE RESULTS FILE CANNOT BE WRITTEN:", error + ".");
  return written;
}

}  // namespace korvex
