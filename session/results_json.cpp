#include "session/results_json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/codes.h"
#include "core/program.h"
#include "core/units.h"
#include "listing/plot_symbols.h"

namespace korvex {

using json = nlohmann::ordered_json;

namespace {

constexpr int kFormatVersion = 1;

// A value of the parameter block held in double precision: written as the
// float it holds when it is one (the defaults are), else as the double.
json parameterNumber(double x) {
  const float f = static_cast<float>(x);
  if (static_cast<double>(f) == x) return realNumber(f);
  if (!std::isfinite(x)) return nullptr;
  return x;
}

json realRow(const std::vector<float>& v) {
  json a = json::array();
  for (const float x : v) a.push_back(realNumber(x));
  return a;
}

json realTable(const Table& t) {
  json a = json::array();
  for (const auto& r : t) a.push_back(realRow(r));
  return a;
}

const char* dataShape(int NSIM) {
  if (symmetric(NSIM)) return "symmetric";
  if (!rectangular(NSIM)) return "asymmetric";
  return "rectangular";
}

const std::string* nameAt(const std::vector<std::string>& names, int i) {
  return i >= 0 && i < static_cast<int>(names.size()) && !names[static_cast<size_t>(i)].empty()
             ? &names[static_cast<size_t>(i)]
             : nullptr;
}

json parametersOf(const ProblemResults& p) {
  json params = json::object();
  for (const auto& [name, value] : p.parameters) {
    json e = json::object();
    const bool real = name == "CUT" || name == "EPSI" || name == "STMIN";
    e["value"] = real ? parameterNumber(value) : json(static_cast<int>(value));
    for (const ListedOption& o : p.listing) {
      if (o.name != name) continue;  // the last listing of a name holds
      e["description"] = toUtf8(o.description);
      e["listed"] = toUtf8(o.value);
      if (!o.label.empty()) e["label"] = toUtf8(o.label);
    }
    params[name] = e;
  }
  return params;
}

json stimuliOf(const ProblemResults& p, const Names& names) {
  const bool rectangular = korvex::rectangular(p.NSIM);
  json a = json::array();
  for (int i = 1; i <= p.N; ++i) {
    json s = json::object();
    s["number"] = rectangular && i > p.NCOL ? i - p.NCOL : i;
    s["symbol"] = std::string(1, rectangular ? rectangularSymbol(i, p.NCOL) : plotSymbol(i));
    if (rectangular) s["role"] = i <= p.NCOL ? "column" : "row";
    if (const std::string* n = nameAt(names.stimuli, i - 1)) s["name"] = *n;
    a.push_back(s);
  }
  return a;
}

json subjectsOf(const ProblemResults& p, const Names& names) {
  json a = json::array();
  for (int k = 1; k <= p.NS; ++k) {
    json s = json::object();
    s["number"] = k;
    s["symbol"] = std::string(1, plotSymbol(k));
    if (const std::string* n = nameAt(names.subjects, k - 1)) s["name"] = *n;
    a.push_back(s);
  }
  return a;
}

json historyOf(const std::vector<IterationStep>& h) {
  json a = json::array();
  for (const IterationStep& s : h) {
    json e = json::object();
    e["iteration"] = s.iteration;
    e["sstress"] = realNumber(s.sstress);
    if (s.improvement) e["improvement"] = realNumber(*s.improvement);
    a.push_back(e);
  }
  return a;
}

json partitionFit(const PartitionFit& f, bool withStress) {
  json e = json::object();
  if (f.matrix != 0) e["matrix"] = f.matrix;
  if (f.row != 0) e["row"] = f.row;
  if (withStress) e["stress"] = realNumber(f.stress);
  e["rsq"] = realNumber(f.rsq);
  return e;
}

// Row and column of cell c (0-based within its matrix) in the numbering of
// the data matrix: symmetric data the strict lower triangle row by row,
// other data the full matrix row by row; for rectangular data the row is
// the row stimulus and the column the column stimulus.
// The two points (configuration rows) of cell c (0-based within its matrix).
std::pair<int, int> pointsOfCell(const ProblemResults& p, int c) {
  if (symmetric(p.NSIM)) {
    int i = 2;
    while (c >= i - 1) {
      c -= i - 1;
      ++i;
    }
    return {i, c + 1};
  }
  return {c / p.N + 1, c % p.N + 1};
}

std::pair<int, int> cellPosition(const ProblemResults& p, int c) {
  const auto [i, j] = pointsOfCell(p, c);
  return {rectangular(p.NSIM) ? i - p.NCOL : i, j};
}

// The measures over the cells `covers` names ("all" or "observed").
json fitOf(const FitMeasures& m, const char* covers) {
  json fit = json::object();
  if (m.overall) {
    fit["stress"] = realNumber(m.overall->stress);
    fit["rsq"] = realNumber(m.overall->rsq);
  }
  fit["covers"] = covers;
  auto list = [](const std::vector<PartitionFit>& v, bool withStress) {
    json a = json::array();
    for (const PartitionFit& f : v) a.push_back(partitionFit(f, withStress));
    return a;
  };
  if (!m.matrices.empty()) fit["matrices"] = list(m.matrices, true);
  if (!m.rows.empty()) fit["rows"] = list(m.rows, true);
  if (!m.rowAverages.empty()) fit["row_averages"] = list(m.rowAverages, false);
  return fit;
}

FitMeasures listedFit(const SolutionResults& s) { return {s.overall, s.matrices, s.rows, s.rowAverages}; }

// Every cell as the fit measures take it, per matrix in cell order.
json fitCellsOf(const ProblemResults& p, const SolutionResults& s) {
  json a = json::array();
  const size_t ntot = s.fitDisparities.size();
  if (ntot == 0 || p.observed.size() != ntot || p.NCELL <= 0) return a;
  for (int k = 0; k < p.NS; ++k) {
    json rows = json::array(), cols = json::array(), seen = json::array(), dist = json::array(), disp = json::array();
    for (int c = 0; c < p.NCELL; ++c) {
      const size_t at = static_cast<size_t>(k) * static_cast<size_t>(p.NCELL) + static_cast<size_t>(c);
      const auto [i, j] = pointsOfCell(p, c);
      rows.push_back(i);
      cols.push_back(j);
      seen.push_back(static_cast<bool>(p.observed[at]));
      disp.push_back(realNumber(s.fitDisparities[at]));
      dist.push_back(realNumber(s.fitDistances[at]));
    }
    json m = json::object();
    m["matrix"] = k + 1;
    m["row_point"] = rows;
    m["column_point"] = cols;
    m["observed"] = seen;
    m["disparity"] = disp;
    m["distance"] = dist;
    a.push_back(m);
  }
  return a;
}

json generalizedOf(const GeneralizedSubject& g) {
  json e = json::object();
  e["subject"] = g.subject;
  e["initial_directions"] = realTable(g.initialDirections);
  e["initial_sstress"] = realNumber(g.initialSstress);
  json h = json::array();
  for (size_t k = 0; k < g.history.size(); ++k) {
    json s = json::object();
    s["sweep"] = g.history[k].iteration;
    s["change"] = realNumber(g.change[k]);
    s["sstress"] = realNumber(g.history[k].sstress);
    s["improvement"] = realNumber(g.history[k].improvement.value_or(0.0f));
    h.push_back(s);
  }
  e["history"] = h;
  e["stress"] = realNumber(g.stress);
  e["rsq"] = realNumber(g.rsq);
  e["weight_matrix"] = realTable(g.weightMatrix);
  e["principal_directions"] = realTable(g.principalDirections);
  e["personal_space"] = realTable(g.personalSpace);
  e["oblique_correlations"] = realTable(g.correlations);
  e["oblique_weights"] = realRow(g.obliqueWeights);
  e["oblique_space"] = realTable(g.obliqueSpace);
  return e;
}

json cellsOf(const ProblemResults& p, const SolutionResults& s) {
  json a = json::array();
  const size_t ntot = s.disparities.size();
  if (ntot == 0 || p.observations.size() != ntot || p.missing.size() != ntot || p.NCELL <= 0) return a;
  for (int k = 0; k < p.NS; ++k) {
    json rows = json::array(), cols = json::array(), data = json::array(), dist = json::array(), disp = json::array();
    for (int c = 0; c < p.NCELL; ++c) {
      const size_t at = static_cast<size_t>(k) * static_cast<size_t>(p.NCELL) + static_cast<size_t>(c);
      if (p.missing[at]) continue;
      const auto [i, j] = cellPosition(p, c);
      if (rectangular(p.NSIM) && (i < 1 || j > p.NCOL)) continue;  // not a row stimulus against a column stimulus
      rows.push_back(i);
      cols.push_back(j);
      data.push_back(realNumber(p.observations[at]));
      dist.push_back(realNumber(s.distances[at]));
      disp.push_back(realNumber(s.disparities[at]));
    }
    json m = json::object();
    m["matrix"] = k + 1;
    m["row"] = rows;
    m["column"] = cols;
    m["data"] = data;
    m["distance"] = dist;
    m["disparity"] = disp;
    a.push_back(m);
  }
  return a;
}

json solutionOf(const ProblemResults& p, const SolutionResults& s) {
  json e = json::object();
  e["dimensions"] = s.dimensions;
  e["history"] = historyOf(s.history);
  e["stop"] = json{{"code", s.stopCode}, {"text", toUtf8(s.stopText)}};
  if (s.finalSstress) e["sstress"] = realNumber(*s.finalSstress);
  if (s.stopCode == "abandoned" || !s.overall) return e;
  e["fit"] = fitOf(listedFit(s), "all");
  e["observed_fit"] = fitOf(s.observedFit, "observed");
  e["stress_formula"] = rectangular(p.NSIM) ? 2 : 1;
  e["configuration"] = realTable(s.configuration);
  if (!s.subjectWeights.empty()) {
    json w = json::object();
    w["weights"] = realTable(s.subjectWeights);
    w["weirdness"] = realRow(s.weirdness);
    w["rms"] = realRow(s.rmsWeights);
    w["flattened"] = realTable(s.flattenedWeights);
    e["subject_weights"] = w;
  }
  if (!s.stimulusWeights.empty()) e["stimulus_weights"] = realTable(s.stimulusWeights);
  if (!s.generalized.empty()) {
    json g = json::array();
    for (const GeneralizedSubject& x : s.generalized) g.push_back(generalizedOf(x));
    e["generalized"] = g;
  }
  e["cells"] = cellsOf(p, s);
  e["fit_cells"] = fitCellsOf(p, s);
  e["stress_per_point"] = realRow(s.stressPerPoint);
  if (!s.stressPerPointBySubject.empty()) e["stress_per_point_by_subject"] = realTable(s.stressPerPointBySubject);
  return e;
}

json problemOf(const ProblemResults& p, const Names& names) {
  json e = json::object();
  e["title"] = toUtf8(p.title);
  e["data"] = json{{"shape", dataShape(p.NSIM)},
                   {"similarities", similarities(p.NSIM)},
                   {"stimuli", p.N},
                   {"rows", p.NROW},
                   {"columns", p.NCOL},
                   {"matrices", p.NS}};
  e["parameters"] = parametersOf(p);
  json w = json::array();
  for (const Warning& x : p.warnings) {
    json o = json::object();
    if (x.dimensions != 0) o["dimensions"] = x.dimensions;
    o["text"] = toUtf8(x.text);
    w.push_back(o);
  }
  e["warnings"] = w;
  if (!p.fatal.empty()) e["fatal"] = toUtf8(p.fatal);
  e["stimuli"] = stimuliOf(p, names);
  e["subjects"] = subjectsOf(p, names);
  json sols = json::array();
  for (const SolutionResults& s : p.solutions) sols.push_back(solutionOf(p, s));
  e["solutions"] = sols;
  return e;
}

std::string withoutLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

}  // namespace

json realNumber(float x) {
  if (!std::isfinite(x)) return nullptr;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  // The shortest decimal of the float, held as the double nearest to it, is
  // written back by the library as that same decimal.
  return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

namespace {

// The longest line a labels file may have.
constexpr size_t kLongestName = 64 * 1024;

// Whether the bytes are UTF-8 text without control characters other than
// the tab (a name is printable text).
bool textLine(std::string_view line) {
  for (size_t k = 0; k < line.size();) {
    const auto c = static_cast<unsigned char>(line[k]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t') return false;
      if (c == 0x7F) return false;
      ++k;
      continue;
    }
    const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || k + n > line.size()) return false;
    for (size_t j = 1; j < n; ++j)
      if ((static_cast<unsigned char>(line[k + j]) & 0xC0) != 0x80) return false;
    k += n;
  }
  return true;
}

}  // namespace

bool readNames(const std::string& path, Names& names, std::string& error, int* subjectsLine) {
  const std::string file = "THE LABELS FILE " + path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = file + " CANNOT BE READ: " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = file + " IS NOT A REGULAR FILE";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = file + " CANNOT BE READ";
    return false;
  }
  names = Names{};
  bool subjects = false;
  std::vector<std::string> lines;
  std::string line;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '\n') {
      lines.push_back(withoutLineEnd(line));
      line.clear();
      continue;
    }
    line.push_back(static_cast<char>(c));
    if (line.size() > kLongestName) {
      error = file + ", LINE " + std::to_string(lines.size() + 1) + ", IS LONGER THAN " +
              std::to_string(kLongestName) + " BYTES";
      return false;
    }
  }
  if (!line.empty()) lines.push_back(withoutLineEnd(line));
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!textLine(lines[k])) {
      error = file + ", LINE " + std::to_string(k + 1) + ", IS NOT TEXT (UTF-8 WITHOUT CONTROL CHARACTERS)";
      return false;
    }
    std::string name = lines[k];
    const size_t a = name.find_first_not_of(" \t"), b = name.find_last_not_of(" \t");
    name = a == std::string::npos ? std::string() : name.substr(a, b - a + 1);
    if (name == "--") {
      if (subjects) {
        error = file + ", LINE " + std::to_string(k + 1) + ", HAS A SECOND LINE --";
        return false;
      }
      subjects = true;
      if (subjectsLine != nullptr) *subjectsLine = static_cast<int>(k + 1);
      continue;
    }
    (subjects ? names.subjects : names.stimuli).push_back(name);
  }
  return true;
}

std::string namesMismatch(const Names& names, const std::string& path, int subjectsLine, int stimuli, int subjects) {
  const std::string file = "THE LABELS FILE " + path;
  const int nStimuli = static_cast<int>(names.stimuli.size());
  if (nStimuli != stimuli)
    return file + ", LINE " + std::to_string(std::min(nStimuli, stimuli) + 1) + ": " + std::to_string(nStimuli) +
           " STIMULUS NAMES FOR " + std::to_string(stimuli) + " STIMULI";
  const int nSubjects = static_cast<int>(names.subjects.size());
  if (subjectsLine > 0 && nSubjects != subjects)
    return file + ", LINE " + std::to_string(subjectsLine + std::min(nSubjects, subjects) + 1) + ": " +
           std::to_string(nSubjects) + " SUBJECT NAMES FOR " + std::to_string(subjects) + " MATRICES";
  return "";
}

json resultsDocument(const std::vector<ProblemResults>& problems, const Names& names, const std::string& deck,
                     int status) {
  json doc = json::object();
  doc["format"] = "korvex-results";
  doc["format_version"] = kFormatVersion;
  doc["program"] = json{{"name", "KORVEX"}, {"version", std::string(VERSION)}};
  doc["deck"] = deck;
  doc["status"] = status;
  json a = json::array();
  for (const ProblemResults& p : problems) a.push_back(problemOf(p, names));
  doc["problems"] = a;
  return doc;
}

namespace {

// Writes all of text to fd; false (errno set) when the system refuses.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// A target that is not a regular file (standard output, a device, a FIFO)
// is written as it is: renaming over it would replace the node.
bool writeDirectly(const std::string& path, int fd, const std::string& text, std::string& error) {
  const bool own = fd < 0;
  if (own) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "THE FILE " + path + " CANNOT BE OPENED: " + std::strerror(errno);
    return false;
  }
  const bool complete = writeAll(fd, text);
  const int saved = errno;
  const bool closed = !own || ::close(fd) == 0;
  if (!complete || !closed) {
    error = "THE FILE " + path + " CANNOT BE WRITTEN: " + std::strerror(!complete ? saved : errno);
    return false;
  }
  return true;
}

}  // namespace

bool writeResultsFile(const std::string& path, const json& doc, std::string& error) {
  const std::string text = doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
  if (path == "-") return writeDirectly("(STANDARD OUTPUT)", STDOUT_FILENO, text, error);
  // A symbolic link is written through: the file it names is replaced and
  // keeps its mode; the link stays.
  std::string target = path;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return writeDirectly(path, -1, text, error);
  if (struct stat link {}; ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = resolved.string();
  }
  // A temporary name of our own beside the target, never an existing file.
  std::string temp;
  int fd = -1;
  for (int n = 0; n < 100 && fd < 0; ++n) {
    temp = target + ".korvex-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "THE FILE " + path + " CANNOT BE CREATED: " + std::strerror(errno);
    return false;
  }
  if (exists) ::fchmod(fd, st.st_mode & 07777);
  const bool complete = writeAll(fd, text);
  int saved = errno;
  // Synced before the rename, so that a crash leaves the old file or the
  // whole new one.
  const bool synced = complete && ::fsync(fd) == 0;
  if (complete && !synced) saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!complete || !synced || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
    const int why = !complete || !synced ? saved : errno;
    std::remove(temp.c_str());
    error = "THE FILE " + path + " CANNOT BE WRITTEN: " + std::strerror(why);
    return false;
  }
  return true;
}

}  // namespace korvex
