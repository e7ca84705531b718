// korvex._core: the library's public API for Python. A problem comes in as
// a dictionary of parameters and numpy arrays, the analysis runs with the
// GIL released (analyses in threads run at once), and the results come back
// as numpy arrays; the results document is made only when it is asked for.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "korvex/korvex.h"

namespace py = pybind11;

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

template <typename E, std::size_t K>
E named(const py::dict& d, const char* key, const std::pair<const char*, E> (&table)[K], E otherwise) {
  if (!d.contains(key)) return otherwise;
  const std::string value = py::cast<std::string>(d[key]);
  for (const auto& [name, e] : table)
    if (value == name) return e;
  throw py::value_error(std::string("korvex: unknown ") + key + " " + value);
}

template <typename T>
T number(const py::dict& d, const char* key, T otherwise) {
  return d.contains(key) ? py::cast<T>(d[key]) : otherwise;
}

constexpr std::pair<const char*, korvex::Model> kModels[] = {
    {"euclidean", korvex::Model::Euclidean},         {"subject-weights", korvex::Model::SubjectWeights},
    {"stimulus-weights", korvex::Model::StimulusWeights}, {"both", korvex::Model::BothWeights},
    {"generalized", korvex::Model::Generalized}};
constexpr std::pair<const char*, korvex::Level> kLevels[] = {{"ratio", korvex::Level::Ratio},
                                                            {"interval", korvex::Level::Interval},
                                                            {"ordinal", korvex::Level::Ordinal},
                                                            {"nominal", korvex::Level::Nominal}};
constexpr std::pair<const char*, korvex::Ties> kTies[] = {{"primary", korvex::Ties::Primary},
                                                         {"secondary", korvex::Ties::Secondary}};
constexpr std::pair<const char*, korvex::Conditionality> kConditionalities[] = {
    {"matrix", korvex::Conditionality::Matrix}, {"row", korvex::Conditionality::Row},
    {"unconditional", korvex::Conditionality::Unconditional}};
constexpr std::pair<const char*, korvex::Shape> kShapes[] = {{"symmetric", korvex::Shape::Symmetric},
                                                            {"asymmetric", korvex::Shape::Asymmetric},
                                                            {"rectangular", korvex::Shape::Rectangular}};
constexpr std::pair<const char*, korvex::MissingStart> kMissingStarts[] = {{"bounds", korvex::MissingStart::Bounds},
                                                                          {"means", korvex::MissingStart::Means}};

korvex::Table tableOf(const FloatArray& a) {
  if (a.ndim() != 2) throw py::value_error("korvex: a start must be a 2-D array");
  korvex::Table t(static_cast<std::size_t>(a.shape(0)));
  const auto v = a.unchecked<2>();
  for (py::ssize_t i = 0; i < a.shape(0); ++i)
    for (py::ssize_t j = 0; j < a.shape(1); ++j) t[static_cast<std::size_t>(i)].push_back(v(i, j));
  return t;
}

// A start: an array (one table for every solution) used as a start.
std::optional<korvex::Start> startOf(const py::dict& d, const char* key) {
  if (!d.contains(key) || d[key].is_none()) return std::nullopt;
  korvex::Start s;
  s.tables.push_back(tableOf(py::cast<FloatArray>(d[key])));
  s.use = korvex::StartUse::Start;
  return s;
}

// The problem the dictionary describes; "matrices" is a list of 2-D arrays
// (NaN for a missing cell). Keys left out keep the program's defaults.
korvex::Problem problemOf(const py::dict& d) {
  korvex::Problem p;
  p.title = number<std::string>(d, "title", p.title);
  for (const py::handle m : py::cast<py::list>(d["matrices"])) {
    const FloatArray a = py::cast<FloatArray>(m);
    if (a.ndim() != 2) throw py::value_error("korvex: every data matrix must be a 2-D array");
    korvex::Matrix x;
    x.rows = static_cast<int>(a.shape(0));
    x.cols = static_cast<int>(a.shape(1));
    x.values.assign(a.data(), a.data() + a.size());
    p.matrices.push_back(std::move(x));
  }
  p.shape = named(d, "shape", kShapes, p.shape);
  p.similarities = number(d, "similarities", p.similarities);
  p.level = named(d, "level", kLevels, p.level);
  p.ties = named(d, "ties", kTies, p.ties);
  p.conditionality = named(d, "conditionality", kConditionalities, p.conditionality);
  p.degree = number(d, "degree", p.degree);
  p.tieCells = number(d, "tie_cells", p.tieCells);
  p.cutoff = number(d, "cutoff", p.cutoff);
  p.model = named(d, "model", kModels, p.model);
  p.maxDimensions = number(d, "max_dimensions", p.maxDimensions);
  p.minDimensions = number(d, "min_dimensions", p.minDimensions);
  p.negativeWeights = number(d, "negative_weights", p.negativeWeights);
  p.maxIterations = number(d, "max_iterations", p.maxIterations);
  p.epsilon = number(d, "epsilon", p.epsilon);
  p.minSstress = number(d, "min_sstress", p.minSstress);
  p.directions = number(d, "directions", p.directions);
  p.missingStart = named(d, "missing_start", kMissingStarts, p.missingStart);
  p.listData = number(d, "list_data", p.listData);
  p.plots = number(d, "plots", p.plots);
  p.punch = number(d, "punch", p.punch);
  p.configuration = startOf(d, "configuration");
  p.columnConfiguration = startOf(d, "column_configuration");
  p.subjectWeights = startOf(d, "subject_weights");
  p.stimulusWeights = startOf(d, "stimulus_weights");
  return p;
}

py::array_t<double> arrayOf(const korvex::Table& t) {
  const std::size_t rows = t.size(), cols = rows == 0 ? 0 : t.front().size();
  py::array_t<double> a({rows, cols});
  auto v = a.mutable_unchecked<2>();
  for (std::size_t i = 0; i < rows; ++i)
    for (std::size_t j = 0; j < cols; ++j) v(i, j) = static_cast<double>(t[i][j]);
  return a;
}

py::array_t<double> arrayOf(const std::vector<float>& x) {
  py::array_t<double> a(x.size());
  auto v = a.mutable_unchecked<1>();
  for (std::size_t i = 0; i < x.size(); ++i) v(i) = static_cast<double>(x[i]);
  return a;
}

py::object optionalNumber(const std::optional<float>& x) {
  return x ? py::object(py::float_(static_cast<double>(*x))) : py::object(py::none());
}

py::list partitionsOf(const std::vector<korvex::PartitionFit>& fits) {
  py::list out;
  for (const auto& f : fits)
    out.append(py::dict(py::arg("matrix") = f.matrix, py::arg("row") = f.row,
                        py::arg("stress") = static_cast<double>(f.stress), py::arg("rsq") = static_cast<double>(f.rsq)));
  return out;
}

py::dict generalizedOf(const korvex::GeneralizedSubject& g) {
  py::dict d;
  d["subject"] = g.subject;
  d["initial_directions"] = arrayOf(g.initialDirections);
  d["initial_sstress"] = static_cast<double>(g.initialSstress);
  d["stress"] = static_cast<double>(g.stress);
  d["rsq"] = static_cast<double>(g.rsq);
  d["weight_matrix"] = arrayOf(g.weightMatrix);
  d["principal_directions"] = arrayOf(g.principalDirections);
  d["personal_space"] = arrayOf(g.personalSpace);
  d["oblique_correlations"] = arrayOf(g.correlations);
  d["oblique_weights"] = arrayOf(g.obliqueWeights);
  d["oblique_space"] = arrayOf(g.obliqueSpace);
  return d;
}

py::dict solutionOf(const korvex::SolutionResults& s) {
  py::dict d;
  d["dimensions"] = s.dimensions;
  py::list history;
  for (const auto& h : s.history) history.append(py::make_tuple(h.iteration, static_cast<double>(h.sstress)));
  d["history"] = history;
  d["stop_code"] = s.stopCode;
  d["stop_text"] = s.stopText;
  d["sstress"] = optionalNumber(s.finalSstress);
  d["overall"] = s.overall ? py::object(partitionsOf({*s.overall})[0]) : py::object(py::none());
  d["matrices"] = partitionsOf(s.matrices);
  d["rows"] = partitionsOf(s.rows);
  py::dict observed;
  observed["overall"] = s.observedFit.overall ? py::object(partitionsOf({*s.observedFit.overall})[0])
                                              : py::object(py::none());
  observed["matrices"] = partitionsOf(s.observedFit.matrices);
  observed["rows"] = partitionsOf(s.observedFit.rows);
  d["observed_fit"] = observed;
  d["stress_per_point"] = arrayOf(s.stressPerPoint);
  d["stress_per_point_by_subject"] = arrayOf(s.stressPerPointBySubject);
  d["configuration"] = arrayOf(s.configuration);
  d["subject_weights"] = arrayOf(s.subjectWeights);
  d["weirdness"] = arrayOf(s.weirdness);
  d["rms_weights"] = arrayOf(s.rmsWeights);
  d["stimulus_weights"] = arrayOf(s.stimulusWeights);
  d["flattened_weights"] = arrayOf(s.flattenedWeights);
  py::list generalized;
  for (const auto& g : s.generalized) generalized.append(generalizedOf(g));
  d["generalized"] = generalized;
  d["disparities"] = arrayOf(s.disparities);
  d["distances"] = arrayOf(s.distances);
  return d;
}

py::dict problemResultsOf(const korvex::ProblemResults& p) {
  py::dict d;
  d["title"] = p.title;
  py::list warnings;
  for (const auto& w : p.warnings) warnings.append(py::make_tuple(w.dimensions, w.text));
  d["warnings"] = warnings;
  d["fatal"] = p.fatal;
  d["N"] = p.N;
  d["NROW"] = p.NROW;
  d["NCOL"] = p.NCOL;
  d["NS"] = p.NS;
  d["NSIM"] = p.NSIM;
  d["NCELL"] = p.NCELL;
  d["parameters"] = p.parameters;
  d["observations"] = arrayOf(p.observations);
  py::array_t<bool> missing(p.missing.size());
  auto m = missing.mutable_unchecked<1>();
  for (std::size_t i = 0; i < p.missing.size(); ++i) m(i) = p.missing[i];
  d["missing"] = missing;
  py::array_t<bool> observed(p.observed.size());
  auto o = observed.mutable_unchecked<1>();
  for (std::size_t i = 0; i < p.observed.size(); ++i) o(i) = p.observed[i];
  d["observed"] = observed;
  py::list solutions;
  for (const auto& s : p.solutions) solutions.append(solutionOf(s));
  d["solutions"] = solutions;
  return d;
}

// What an analysis gave back, kept whole so that the results document can
// be made later (it is large for large problems and often not wanted).
struct Result {
  korvex::Analysis analysis;
  std::string message;  // the fatal error's message, empty after a normal end

  py::list problems() const {
    py::list out;
    for (const auto& p : analysis.problems) out.append(problemResultsOf(p));
    return out;
  }
  std::string document(const std::vector<std::string>& stimuli, const std::vector<std::string>& subjects) const {
    korvex::Names names{stimuli, subjects};
    py::gil_scoped_release unlocked;
    return korvex::resultsDocument(analysis, names);
  }
};

korvex::Options optionsOf(std::int64_t workArea) {
  korvex::Options o;
  o.workArea = workArea;
  return o;
}

std::shared_ptr<Result> fitProblem(const py::dict& d, std::int64_t workArea) {
  const korvex::Problem problem = problemOf(d);
  auto r = std::make_shared<Result>();
  std::string refused;
  {
    py::gil_scoped_release unlocked;
    try {
      r->analysis = korvex::fit(problem, optionsOf(workArea));
    } catch (const korvex::AnalysisError& e) {
      r->analysis = e.analysis;
      r->message = e.what();
    } catch (const korvex::Error& e) {
      refused = e.what();
    }
  }
  if (!refused.empty()) throw py::value_error(refused);
  return r;
}

std::shared_ptr<Result> runDeck(const std::string& deck, std::int64_t workArea, const std::map<int, std::string>& files,
                                const std::string& deckName) {
  auto r = std::make_shared<Result>();
  korvex::Options o = optionsOf(workArea);
  o.dataFiles = files;
  o.deckName = deckName;
  std::string refused;
  {
    py::gil_scoped_release unlocked;
    try {
      r->analysis = korvex::runDeck(deck, o);
      r->message = r->analysis.fatal;
    } catch (const korvex::Error& e) {
      refused = e.what();
    }
  }
  if (!refused.empty()) throw py::value_error(refused);
  return r;
}

py::bytes bytesOf(const std::string& s) { return py::bytes(s); }

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The KORVEX library in-process: fit a problem given as arrays, run a deck given as text.";
  m.def("version", &korvex::version, "The program version.");
  py::class_<Result, std::shared_ptr<Result>>(m, "Result", "What one analysis gave back.")
      .def_property_readonly("status", [](const Result& r) { return r.analysis.status; })
      .def_property_readonly("message", [](const Result& r) { return r.message; })
      .def_property_readonly("report", [](const Result& r) { return bytesOf(r.analysis.report); },
                             "The report's bytes (code page 437).")
      .def_property_readonly("screen", [](const Result& r) { return bytesOf(r.analysis.screen); })
      .def_property_readonly("punch", [](const Result& r) { return bytesOf(r.analysis.punch); })
      .def_property_readonly("plot_data", [](const Result& r) { return bytesOf(r.analysis.plotData); })
      .def("problems", &Result::problems, "The results of every problem as dictionaries of arrays.")
      .def("document", &Result::document, py::arg("stimuli") = std::vector<std::string>{},
           py::arg("subjects") = std::vector<std::string>{}, "The JSON results document, as text.");
  m.def("fit", &fitProblem, py::arg("problem"), py::arg("work_area") = 0,
        "Fits a problem given as a dictionary; the GIL is released while the analysis runs.");
  m.def("run_deck", &runDeck, py::arg("deck"), py::arg("work_area") = 0,
        py::arg("data_files") = std::map<int, std::string>{}, py::arg("deck_name") = "DECK",
        "Runs every problem of a deck given as text, in memory.");
  m.def("deck_of", [](const py::dict& d) { return korvex::deckOf(problemOf(d)); }, py::arg("problem"),
        "The deck that holds the same problem.");
}
