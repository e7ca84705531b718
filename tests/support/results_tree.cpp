/*
 * Builds one JSON document from the collected results of a run. treeDocument writes the header and
 * calls problemOf for each problem, which adds the parameters, warnings, stimuli and subjects and
 * then calls solutionOf for each solution; the fits, histories and cell lists are built below
 * that. The functions only read their arguments and share no state, so a value reaches the tree
 * only through what is passed down. The tree is an ordered_json, so keys come out in the order
 * they are assigned, and moving an assignment changes the output. Optional parts are mostly left
 * out as keys rather than written as null.
 */
#include "tests/support/results_tree.h"

#include <cmath>

#include "core/codes.h"
#include "core/program.h"
#include "core/units.h"
#include "listing/plot_symbols.h"
#include "session/results_json.h"

namespace korvex::test {

using json = nlohmann::ordered_json;

namespace {

constexpr int kFormatVersion = 1;

// A value of the parameter block held in double precision: written as the
// float it holds when it is one (the defaults are), else as the double.
json parameterNumber(double x) {
  const float f = static_cast<float>(x);
  // 0.001f held in a double is slightly more than 0.001 but survives the round trip through float,
  // so it is written as the float. A double 0.001 does not survive it and is written with its own
  // digits.
  if (static_cast<double>(f) == x) return realNumber(f);
  // A NaN arrives here because it never equals itself. An infinity equals its float and has
  // already returned above.
  if (!std::isfinite(x)) return nullptr;
  return x;
}

json realRow(const std::vector<float>& v) {
  // Starting from an explicit array makes an empty row come out as [] and not as null.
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

// Returns null for an index out of range and for an empty name, so callers leave the "name" key
// out in both cases. The pointer refers into the vector and is valid only while the vector is
// unchanged.
const std::string* nameAt(const std::vector<std::string>& names, int i) {
  return i >= 0 && i < static_cast<int>(names.size()) && !names[static_cast<size_t>(i)].empty()
             ? &names[static_cast<size_t>(i)]
             : nullptr;
}

json parametersOf(const ProblemResults& p) {
  json params = json::object();
  for (const auto& [name, value] : p.parameters) {
    json e = json::object();
    // These three hold fractions. Every other parameter goes through int, which would cut off a
    // fraction, so a new real-valued parameter must be added here.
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
    // Points are numbered columns first, then rows, and each group restarts at 1: with NCOL = 6,
    // point 6 is column 6 and point 7 is row 1. Names are still looked up by point, so the row
    // names follow the column names in the list.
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
  // Zero marks a number that does not apply to this partition, and its key is left out.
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
    // Row i of the strict lower triangle holds i - 1 cells, so whole rows are taken off until c
    // falls inside one. For c = 4: row 2 leaves 3, row 3 leaves 1, and row 4 has room, giving
    // points (4, 2).
    while (c >= i - 1) {
      c -= i - 1;
      ++i;
    }
    return {i, c + 1};
  }
  // With N = 12, c = 75 gives 75 / 12 = 6 and 75 % 12 = 3, hence points (7, 4).
  return {c / p.N + 1, c % p.N + 1};
}

std::pair<int, int> cellPosition(const ProblemResults& p, int c) {
  const auto [i, j] = pointsOfCell(p, c);
  // Row points follow the NCOL column points, so with NCOL = 6 points (7, 4) become row 1, column
  // 4. A row of zero or less means that the first point is a column stimulus; cellsOf relies on
  // this to drop such cells.
  return {rectangular(p.NSIM) ? i - p.NCOL : i, j};
}

// The measures over the cells `covers` names ("all" or "observed").
json fitOf(const FitMeasures& m, const char* covers) {
  json fit = json::object();
  // Without overall measures both numbers are left out, but "covers" is still written.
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

// The members are passed by position, so their order here must match FitMeasures.
FitMeasures listedFit(const SolutionResults& s) { return {s.overall, s.matrices, s.rows, s.rowAverages}; }

// Every cell as the fit measures take it, per matrix in cell order.
json fitCellsOf(const ProblemResults& p, const SolutionResults& s) {
  json a = json::array();
  const size_t ntot = s.fitDisparities.size();
  // Returns an empty array when the cells were not kept or the flags do not match them. The loops
  // below index up to NCELL * NS - 1, so the disparities, distances and flags must all have that
  // length.
  if (ntot == 0 || p.observed.size() != ntot || p.NCELL <= 0) return a;
  for (int k = 0; k < p.NS; ++k) {
    json rows = json::array(), cols = json::array(), seen = json::array(), dist = json::array(), disp = json::array();
    for (int c = 0; c < p.NCELL; ++c) {
      // Matrices lie one after another: with NCELL = 45, cell 4 of the second matrix (k = 1) is
      // entry 49.
      const size_t at = static_cast<size_t>(k) * static_cast<size_t>(p.NCELL) + static_cast<size_t>(c);
      const auto [i, j] = pointsOfCell(p, c);
      rows.push_back(i);
      cols.push_back(j);
      // Unobserved cells stay in the list and are only flagged, whereas cellsOf drops missing
      // ones. Rows and columns here are point numbers, not positions in the data matrix.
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
    // The change of each sweep is kept in a separate vector, which must be at least as long as the
    // history.
    s["change"] = realNumber(g.change[k]);
    s["sstress"] = realNumber(g.history[k].sstress);
    // A sweep without an improvement is written as 0, whereas historyOf leaves the key out.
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
      // Skipping happens before any push, so the five arrays stay the same length and entry n of
      // each describes the same cell.
      if (p.missing[at]) continue;
      const auto [i, j] = cellPosition(p, c);
      // With N = 12 and NCOL = 6, points (1, 4) give row -5 and are dropped, and points (7, 8) are
      // dropped because column 8 exceeds 6. Only the block of rows 7 to 12 against columns 1 to 6
      // remains.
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
  // An abandoned solution, or one without overall measures, ends here with its dimensions,
  // history, stop reason and any final sstress. Readers cannot count on "fit" or the later keys
  // being present.
  if (s.stopCode == "abandoned" || !s.overall) return e;
  e["fit"] = fitOf(listedFit(s), "all");
  e["observed_fit"] = fitOf(s.observedFit, "observed");
  e["stress_formula"] = rectangular(p.NSIM) ? 2 : 1;
  e["configuration"] = realTable(s.configuration);
  // The weights decide for the whole group: weirdness, rms and flattened weights are written only
  // when they are present.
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
  // nlohmann reads a braced list of pairs that each start with a string as an object, so every
  // entry must keep that form or the result becomes an array.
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
    // Zero means that the warning is not tied to one dimensionality.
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

}  // namespace

// The deck text and the names go in as given, while titles, warnings and listing texts pass
// through toUtf8. Both must already be UTF-8, since nlohmann's dump throws on invalid bytes by
// default. Problems keep the order of the vector, and with none "problems" is an empty array.
json treeDocument(const std::vector<ProblemResults>& problems, const Names& names, const std::string& deck,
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

}  // namespace korvex::test
