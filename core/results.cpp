/*
 * Builds an in-memory record of an analysis from two streams: values the stages hand over
 * directly, and report text gathered while a Capture object lives. Report records collect in one
 * shared buffer; when the Capture dies, its destructor makes the collector parse that buffer and
 * file the text by kind. The record is a nest of lists (problems, their solutions, their
 * generalized subjects), and a value goes to the last entry of the level it belongs to. So order
 * matters: start, then listing, then beginSolution, then generalizedSubject, each before the
 * values that belong under it. A call with no open entry at its level is dropped silently.
 */
#include "core/results.h"

#include <cstdlib>

#include "core/parameters.h"
#include "core/partitions.h"
#include "core/run.h"

namespace korvex {

namespace {

// Strips blanks only, not tabs or line ends. The early return for an all-blank string keeps npos
// from reaching substr as a start position, which would throw.
std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// True for an empty line too.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// An all-blank line counts its whole length, so a long blank line would pass an "8 or more" test;
// messageEnd therefore asks blank() first.
size_t leadingBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? s.size() : first;
}

// The lines of a message, each without its blanks at the ends, blank lines
// at the start and the end dropped.
std::string messageText(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  // Newlines owed for blank lines are held here until another text line follows, which is how
  // trailing blank lines vanish. "A", "", "B", "" gives "A\n\nB".
  std::string pendingBlank;
  for (size_t k = from; k < to; ++k) {
    const std::string line = trimmed(lines[k]);
    if (line.empty()) {
      // Blank lines before the first text are not counted, so the result starts with text;
      // endCapture relies on that when it compares the start of a stop text.
      if (!text.empty()) pendingBlank += "\n";
      continue;
    }
    if (!text.empty()) text += "\n" + pendingBlank;
    pendingBlank.clear();
    text += line;
  }
  return text;
}

// An option line: the name in columns 1-7 and "-" in column 8, the
// description up to the first two blanks, then the value and what follows it.
std::optional<ListedOption> optionLine(std::string_view line) {
  // Index 7 is column 8. At least 9 characters are needed, so the text after the dash is not
  // empty.
  if (line.size() < 9 || line[7] != '-') return std::nullopt;
  ListedOption o;
  o.name = trimmed(line.substr(0, 7));
  if (o.name.empty()) return std::nullopt;
  // Only capitals and digits pass, which keeps ordinary prose with a dash in column 8 from being
  // taken for an option.
  for (const char c : o.name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  const std::string_view rest = line.substr(8);
  // The search starts at 1 so that the blank right after the dash cannot begin the gap. For "NDIM
  // - DIMENSIONS  2  = TWO" the rest is " DIMENSIONS  2  = TWO" and the gap is at 11, giving
  // description "DIMENSIONS", value "2" and label "TWO".
  const size_t gap = rest.find("  ", 1);
  o.description = trimmed(rest.substr(0, gap));
  // From here on each early return hands back what was found so far: a line may have no value, or
  // a value without a label.
  if (gap == std::string_view::npos) return o;
  const std::string_view after = rest.substr(gap);
  const size_t v0 = after.find_first_not_of(' ');
  if (v0 == std::string_view::npos) return o;
  const size_t v1 = after.find(' ', v0);
  o.value = std::string(after.substr(v0, v1 == std::string_view::npos ? std::string_view::npos : v1 - v0));
  if (v1 == std::string_view::npos) return o;
  std::string label = trimmed(after.substr(v1));
  // The equals sign is dropped only when a blank follows it, so a label such as "=X" stays whole.
  if (label.rfind("= ", 0) == 0) label = trimmed(label.substr(2));
  o.label = label;
  return o;
}

// Leading blanks are ignored, so an indented message line is recognised as well.
bool startsMessage(std::string_view line, std::string_view kind) {
  const std::string t = trimmed(line);
  return t.rfind(kind, 0) == 0;
}

// One past the last line of the message that starts at line k: the lines
// indented by 8 or more columns that follow it, and the listing line that a
// text ending "AS FOLLOWS" announces.
size_t messageEnd(const std::vector<std::string>& lines, size_t k) {
  // Line k itself always belongs to the message, so the result is at least k + 1 and readListing
  // always moves forward. A blank line ends the message even after "AS FOLLOWS".
  size_t e = k + 1;
  while (e < lines.size() && !blank(lines[e]) &&
         (leadingBlanks(lines[e]) >= 8 || trimmed(lines[e - 1]).ends_with("AS FOLLOWS")))
    ++e;
  return e;
}

// The parameter values of the block after the card reader, in card order.
std::vector<std::pair<std::string, double>> parameterValues(const ParameterBlock& p) {
  // NWE is the one value not copied as it stands: with IGEN equal to 1 it is listed as 4, whatever
  // the block holds.
  return {{"NROW", p.NROW},
          {"NCOL", p.NCOL},
          {"NS", p.NS},
          {"NDTYP", p.NDTYP},
          {"NSIM", p.NSIM},
          {"NPS", p.NPS},
          {"NWC", p.NWC},
          {"NDEG", p.NDEG},
          {"NDMX", p.NDMX},
          {"CUT", p.CUT},
          {"NWE", p.IGEN == 1 ? 4 : p.NWE},
          {"NDIM", p.NDIM},
          {"NDMN", p.NDMN},
          {"NNC", p.NNC},
          {"MAXIT", p.MAXIT},
          {"EPSI", static_cast<double>(p.EPSI)},
          {"STMIN", p.STMIN},
          {"NDIR", p.NDIR},
          {"NDT", p.NDT},
          {"NPT", p.NPT},
          {"NPH", p.NPH},
          {"INDATA", p.INDATA},
          {"INITX", p.INITX},
          {"INITXC", p.INITXC},
          {"INITW", p.INITW},
          {"INITWS", p.INITWS},
          {"NOULB", p.NOULB},
          {"IDEBUG", p.IDEBUG}};
}

// The option lines of a listing, and the warnings and fatal errors among
// them, into p; then the parameter values and counts from the parameter
// block. False when the listing holds nothing (the deck ended before it).
bool readListing(const std::vector<std::string>& lines, ProblemResults& p) {
  // A single pass: message blocks are taken out whole, and other lines are tried as options.
  for (size_t k = 0; k < lines.size(); ++k) {
    const bool warn = startsMessage(lines[k], "KORVEX WARNING:");
    if (warn || startsMessage(lines[k], "KORVEX FATAL ERROR:")) {
      const size_t e = messageEnd(lines, k);
      if (warn) {
        // The 0 is the dimension count, since no solution has begun when the listing is read.
        p.warnings.push_back({0, messageText(lines, k, e)});
      } else {
        p.fatal = messageText(lines, k, e);
      }
      // Lines indented by 8 or more have a blank in column 8 and cannot match, so this picks up
      // the option line that "AS FOLLOWS" announces, which would otherwise be skipped with the
      // message.
      for (size_t j = k + 1; j < e; ++j)
        if (auto o = optionLine(lines[j])) p.listing.push_back(*o);
      // One less than the end, because the loop's own increment follows.
      k = e - 1;
      continue;
    }
    if (auto o = optionLine(lines[k])) p.listing.push_back(*o);
  }
  // Warnings alone do not make a listing; endCapture then removes the problem together with them.
  if (p.listing.empty() && p.fatal.empty()) return false;
  // The block is read when the capture ends, so the values are those in force after the cards were
  // processed, not those at the time of the listing call.
  const ParameterBlock& b = PB;
  p.parameters = parameterValues(b);
  p.N = b.N;
  p.NROW = b.NROW;
  p.NCOL = b.NCOL;
  p.NS = b.NS;
  p.NSIM = b.NSIM;
  p.NCELL = b.NCELL;
  return true;
}

}  // namespace

// Element (i, j) lies at j * ld + i: with ld = 3, row 1 and column 2 (from 0) is A[7]. ld may
// exceed rows, and the surplus is skipped. The offset is computed as ptrdiff_t so that a large
// matrix does not overflow int. A negative row count gives an empty table.
Table tableOf(const float* A, int ld, int rows, int cols) {
  Table t(static_cast<size_t>(std::max(rows, 0)));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) t[static_cast<size_t>(i)].push_back(A[static_cast<ptrdiff_t>(j) * ld + i]);
  return t;
}

// The end of the scope is what files the text, so a capture must be held in a named variable until
// its last record is written. An inert capture has a null owner and does nothing.
Capture::~Capture() {
  if (owner_ != nullptr && kind_ != None) owner_->endCapture(kind_);
}

// Assigning a fresh object also resets active_ and cells_, so both must be set after it.
void Results::start(ResultsCells cells) {
  *this = Results{};
  active_ = true;
  cells_ = cells;
}

// A capture still alive here files nothing later: endCapture finds no problem once the collector
// is passive.
void Results::finish() {
  active_ = false;
  capturing_ = Capture::None;
}

// The pointer goes into a vector and may dangle after the next problem is added, so the methods
// fetch it anew instead of keeping it. The same holds for solution() and subject().
ProblemResults* Results::problem() { return active_ && !problems_.empty() ? &problems_.back() : nullptr; }

SolutionResults* Results::solution() {
  ProblemResults* p = problem();
  return p != nullptr && !p->solutions.empty() ? &p->solutions.back() : nullptr;
}

GeneralizedSubject* Results::subject() {
  SolutionResults* s = solution();
  return s != nullptr && !s->generalized.empty() ? &s->generalized.back() : nullptr;
}

// The problem is added before any record arrives, and endCapture takes it away again if the
// listing proves empty.
Capture Results::listing(const std::string& title) {
  if (!active_) return Capture(nullptr, Capture::None);
  problems_.emplace_back();
  problems_.back().title = trimmed(title);
  captured_.clear();
  capturing_ = Capture::Listing;
  return Capture(this, Capture::Listing);
}

// While another capture runs, the inner one is inert and its records flow into the outer buffer.
// That is how a warning issued during the option listing reaches readListing.
Capture Results::beginMessage(Capture::Kind kind) {
  if (!active_ || capturing_ != Capture::None) return Capture(nullptr, Capture::None);
  captured_.clear();
  capturing_ = kind;
  return Capture(this, kind);
}

Capture Results::warning() { return beginMessage(Capture::Warning); }

Capture Results::stop(std::string_view code) {
  // Same condition as in beginMessage, so a stop that gets an inert capture cannot overwrite the
  // code of one still under way.
  if (active_ && capturing_ == Capture::None) stopCode_ = std::string(code);
  return beginMessage(Capture::Stop);
}

Capture Results::fatal() { return beginMessage(Capture::Fatal); }

// The text is copied, so the caller may reuse its record buffer.
void Results::reportRecord(std::string_view record) {
  if (active_ && capturing_ != Capture::None) captured_.emplace_back(record);
}

void Results::endCapture(Capture::Kind kind) {
  // Reset before any return, otherwise later messages would be refused as nested.
  capturing_ = Capture::None;
  ProblemResults* p = problem();
  if (p == nullptr) return;
  SolutionResults* s = solution();
  const int dims = s != nullptr ? s->dimensions : 0;
  const std::vector<std::string> lines = std::move(captured_);
  // A moved-from vector has an unspecified content; clearing it makes it surely empty for the next
  // capture.
  captured_.clear();
  switch (kind) {
    case Capture::Listing:
      if (!readListing(lines, *p)) {
        problems_.pop_back();  // the deck ended before the parameter cards
        return;
      }
      break;
    case Capture::Warning:
      p->warnings.push_back({dims, messageText(lines, 0, lines.size())});
      break;
    case Capture::Stop:
      // A stop message outside a solution has no place to go and is dropped.
      if (s != nullptr) {
        s->stopCode = stopCode_;
        s->stopText = messageText(lines, 0, lines.size());
        // A stop worded as a warning is recorded twice: as the stop text and among the problem's
        // warnings.
        if (s->stopText.rfind("KORVEX WARNING:", 0) == 0) p->warnings.push_back({dims, s->stopText});
      }
      break;
    case Capture::Fatal:
      p->fatal = messageText(lines, 0, lines.size());
      break;
    case Capture::None:
      break;
  }
}

// Rows are appended end to end without separators, so the order of the calls is the order of the
// values.
void Results::observations(std::span<const float> record) {
  if (cells_ == ResultsCells::None) return;
  if (ProblemResults* p = problem()) p->observations.insert(p->observations.end(), record.begin(), record.end());
}

// A cell is missing when it equals the marker exactly, so the data must still hold the marker
// unconverted. A second call replaces the flags.
void Results::missingCells(std::span<const float> data, float missing) {
  ProblemResults* p = problem();
  if (p == nullptr || cells_ == ResultsCells::None) return;
  p->missing.clear();
  for (const float x : data) p->missing.push_back(x == missing);
  p->observed = observedCells(data);
}

void Results::beginSolution(int dimensions) {
  if (ProblemResults* p = problem()) {
    p->solutions.emplace_back();
    p->solutions.back().dimensions = dimensions;
  }
}

// The last iteration's value stands as the final one unless finalSstress is called afterwards.
void Results::iteration(int it, float sstress, std::optional<float> improvement) {
  if (SolutionResults* s = solution()) {
    s->history.push_back({it, sstress, improvement});
    s->finalSstress = sstress;
  }
}

void Results::finalSstress(float sstress) {
  if (SolutionResults* s = solution()) s->finalSstress = sstress;
}

// The zeros select the level: (0, any) is the overall fit, (2, 0) is matrix 2 as a whole, (2, 3)
// is row 3 of matrix 2. The overall fit is overwritten on a repeated call, while the others are
// appended.
void Results::fit(int matrix, int row, float stress, float rsq, FitCells cells) {
  SolutionResults* s = solution();
  if (s == nullptr) return;
  const PartitionFit f{matrix, row, stress, rsq};
  const bool all = cells == FitCells::All;
  if (matrix == 0) {
    (all ? s->overall : s->observedFit.overall) = f;
  } else if (row == 0) {
    (all ? s->matrices : s->observedFit.matrices).push_back(f);
  } else {
    (all ? s->rows : s->observedFit.rows).push_back(f);
  }
}

// Matrix 0 and stress 0.0 merely fill the fields for which an average has no value.
void Results::rowAverage(int row, float rsq, FitCells cells) {
  SolutionResults* s = solution();
  if (s == nullptr) return;
  (cells == FitCells::All ? s->rowAverages : s->observedFit.rowAverages).push_back({0, row, 0.0f, rsq});
}

// Kept only under ResultsCells::All, whereas finalPass keeps its cells under any setting but None.
// Both copy ntot values, so the arrays may be reused after the call.
void Results::fitCells(const float* disparities, const float* distances, int ntot) {
  SolutionResults* s = solution();
  if (s == nullptr || cells_ != ResultsCells::All) return;
  s->fitDisparities.assign(disparities, disparities + ntot);
  s->fitDistances.assign(distances, distances + ntot);
}

void Results::stressPerPoint(std::span<const float> percents) {
  if (SolutionResults* s = solution()) s->stressPerPoint.assign(percents.begin(), percents.end());
}

void Results::stressPerPointBySubject(const float* P, int ld, int rows, int cols) {
  if (SolutionResults* s = solution()) s->stressPerPointBySubject = tableOf(P, ld, rows, cols);
}

void Results::configuration(const float* X, int ld, int rows, int cols) {
  if (SolutionResults* s = solution()) s->configuration = tableOf(X, ld, rows, cols);
}

void Results::subjectWeights(const float* W, int ld, int rows, int cols) {
  if (SolutionResults* s = solution()) s->subjectWeights = tableOf(W, ld, rows, cols);
}

// Appended, one value per call, so subjects must come in their listed order.
void Results::weirdness(float w) {
  if (SolutionResults* s = solution()) s->weirdness.push_back(w);
}

void Results::rmsWeights(std::span<const float> rms) {
  if (SolutionResults* s = solution()) s->rmsWeights.assign(rms.begin(), rms.end());
}

void Results::stimulusWeights(const float* W, int ld, int rows, int cols) {
  if (SolutionResults* s = solution()) s->stimulusWeights = tableOf(W, ld, rows, cols);
}

void Results::flattenedWeights(const float* W, int ld, int rows, int cols) {
  if (SolutionResults* s = solution()) s->flattenedWeights = tableOf(W, ld, rows, cols);
}

void Results::finalPass(const float* disparities, const float* distances, int ntot) {
  SolutionResults* s = solution();
  if (s == nullptr || cells_ == ResultsCells::None) return;
  s->disparities.assign(disparities, disparities + ntot);
  s->distances.assign(distances, distances + ntot);
}

// Opens the entry that the calls below fill until the next subject begins.
void Results::generalizedSubject(int subject) {
  if (SolutionResults* s = solution()) {
    s->generalized.emplace_back();
    s->generalized.back().subject = subject;
  }
}

void Results::initialDirections(const float* A, int ld, int rows, int cols) {
  if (GeneralizedSubject* g = subject()) g->initialDirections = tableOf(A, ld, rows, cols);
}

void Results::generalizedStart(float sstress) {
  if (GeneralizedSubject* g = subject()) g->initialSstress = sstress;
}

// history and change grow together, so the same index in both means the same sweep.
void Results::generalizedSweep(int sweep, float change, float sstress, float decrease) {
  if (GeneralizedSubject* g = subject()) {
    g->history.push_back({sweep, sstress, decrease});
    g->change.push_back(change);
  }
}

void Results::generalizedFit(float stress, float rsq) {
  if (GeneralizedSubject* g = subject()) {
    g->stress = stress;
    g->rsq = rsq;
  }
}

void Results::weightMatrix(const float* W, int ld, int rows, int cols) {
  if (GeneralizedSubject* g = subject()) g->weightMatrix = tableOf(W, ld, rows, cols);
}

void Results::principalDirections(const float* A, int ld, int rows, int cols) {
  if (GeneralizedSubject* g = subject()) g->principalDirections = tableOf(A, ld, rows, cols);
}

void Results::personalSpace(const float* Y, int ld, int rows, int cols) {
  if (GeneralizedSubject* g = subject()) g->personalSpace = tableOf(Y, ld, rows, cols);
}

// W carries two results in one matrix. With diagonal 4, 9 and 0.5 below it, the weights become {4,
// 9} and the correlations {{1, 0.5}, {0.5, 1}}.
void Results::obliqueDecomposition(const float* W, const float* Z, int ld, int n, int ndim) {
  GeneralizedSubject* g = subject();
  if (g == nullptr) return;
  // The correlations stand below the diagonal, the weights on it.
  g->correlations = tableOf(W, ld, ndim, ndim);
  g->obliqueWeights.clear();
  for (int i = 0; i < ndim; ++i) {
    // The weight must be saved before the next line puts the unit correlation in its place.
    g->obliqueWeights.push_back(g->correlations[static_cast<size_t>(i)][static_cast<size_t>(i)]);
    g->correlations[static_cast<size_t>(i)][static_cast<size_t>(i)] = 1.0f;
    // Whatever W held above the diagonal is overwritten by the mirror of the lower part.
    for (int j = 0; j < i; ++j)
      g->correlations[static_cast<size_t>(j)][static_cast<size_t>(i)] =
          g->correlations[static_cast<size_t>(i)][static_cast<size_t>(j)];
  }
  // Z is packed with n as its leading dimension; ld applies to W alone.
  g->obliqueSpace = tableOf(Z, n, n, ndim);
}

}  // namespace korvex
