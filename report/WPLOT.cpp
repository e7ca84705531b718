#include "report/WPLOT.h"

#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/units.h"
#include "core/view.h"
#include "format/format.h"
#include "format/items.h"
#include "core/run.h"

namespace korvex {

namespace {

constexpr const char* PLOTFILE = "CPLOT.DAT";

// The records of one formatted WRITE, made by the format layer, appended to
// the plot-data file's records; the file is written whole at the end.
template <class... T>
void put(std::vector<std::string>& out, std::string_view format, const T&... xs) {
  const fmt::Item items[sizeof...(T) + 1] = {fmt::item(xs)..., fmt::Item{}};
  for (std::string& rec : fmt::write(constantFormat(format), std::span<const fmt::Item>(items, sizeof...(T))))
    out.push_back(std::move(rec));
}

void emptyRecord(std::vector<std::string>& out) { out.emplace_back(); }

// Replacing a file that the run reads or writes (a deck, report or data
// file of any problem that the user happened to call CPLOT.DAT) would
// destroy it.
bool inUseByTheRun() {
  const int units[] = {DECK, PUNCH, REPORT};
  for (const int u : units)
    if (isOpen(u) && sameFile(PLOTFILE, unitFileName(u))) return true;
  return !inputFileOf(PLOTFILE).empty();
}

void warn(std::string_view format) {
  const Capture warned = RESULTS.warning();
  reportAndScreen(format);
  HITR();
}

}  // namespace

void WPLOT(const float* CONFIG, const float* WSUBJ, const float* WSTIM, int NWE, int NDIM, int N, int NS) {
  if (N < 1 || NDIM < 1) return;

  if (inUseByTheRun()) {
    warn(
        "(/' KORVEX WARNING:  THE PLOT-DATA FILE CPLOT.DAT IS NOT WRITTEN.'/8X,'A FILE OF THAT NAME IS IN USE BY THIS "
        "RUN AND IS LEFT AS IT WAS;'/8X,'THE PLOT DATA OF THIS SOLUTION ARE NOT SAVED.')");
    return;
  }
  std::vector<std::string> out;
  const Mat<const float> X(CONFIG, N, NDIM);
  const int NC = N > PB.NROW ? N - PB.NROW : 0;
  std::vector<int> target(static_cast<size_t>(N));
  std::iota(target.begin(), target.end(), 1);
  const int one = 1;

  put(out, "(1X,A)", PB.TITLE);
  put(out, "(3I4,'  1  0 0 0 0')", NDIM, N, NC);
  put(out, "(' DATA')");
  for (int i = 1; i <= N; ++i) put(out, "(6F9.5)", row(X, i, NDIM));
  put(out, "(' TARGET')");
  put(out, "(I3,2X,2(25I3))", one, target);
  put(out, "(6F9.5)", row(X, 1, NDIM));
  if (hasSubjectWeights(NWE)) {
    const Mat<const float> W(WSUBJ, NS, NDIM);
    emptyRecord(out);
    for (int m = 1; m <= NS; ++m) put(out, "(6F9.5)", row(W, m, NDIM));
  }
  if (hasStimulusWeights(NWE)) {
    const Mat<const float> S(WSTIM, N, NDIM);
    emptyRecord(out);
    for (int i = 1; i <= N; ++i) put(out, "(6F9.5)", row(S, i, NDIM));
  }

  if (!writeNewFile(PLOTFILE, out)) {
    const Capture warned = RESULTS.warning();
    reportAndScreen(
        "(/' KORVEX WARNING:  THE PLOT-DATA FILE CPLOT.DAT CANNOT BE OPENED FOR WRITING: ',A/8X,'ANY FILE OF THAT "
        "NAME IS LEFT AS IT WAS; THE PLOT DATA OF THIS SOLUTION'/8X,'ARE NOT SAVED.')",
        systemReason() + ".");
    HITR();
  }
}

}  // namespace korvex
