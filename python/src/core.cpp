// korvex._core: the library's public API for Python. A problem comes in as
// a dictionary of parameters and numpy arrays, the analysis runs with the
// GIL released (analyses in threads run at once), and the results come back
// as numpy arrays; the results document is made only when it is asked for.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "korvex/korvex.h"
#include "korvex/stability.h"

namespace py = pybind11;

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

// Finds the enum value whose Python spelling equals d[key]. The match is exact, case included, and
// an unknown name ends in a ValueError that quotes the key and the value. Only an absent key gives
// the default; a key that is present must hold a string, so None does not stand for "not given".
template <typename E, std::size_t K>
E named(const py::dict& d, const char* key, const std::pair<const char*, E> (&table)[K], E otherwise) {
  if (!d.contains(key)) return otherwise;
  const std::string value = py::cast<std::string>(d[key]);
  for (const auto& [name, e] : table)
    if (value == name) return e;
  throw py::value_error(std::string("korvex: unknown ") + key + " " + value);
}

// T follows the type of the default, so the Problem field itself decides what the Python value is
// converted to. A key that is present is converted even when its value is None; to get the default
// the key has to be left out.
template <typename T>
T number(const py::dict& d, const char* key, T otherwise) {
  return d.contains(key) ? py::cast<T>(d[key]) : otherwise;
}

// This table and the ones below pair the spelling Python callers use with the library's enum
// value. named() searches them in order, and an enum value without an entry cannot be chosen from
// Python.
constexpr std::pair<const char*, korvex::Model> kModels[] = {{"euclidean", korvex::Model::Euclidean},
                                                             {"subject-weights", korvex::Model::SubjectWeights},
                                                             {"stimulus-weights", korvex::Model::StimulusWeights},
                                                             {"both", korvex::Model::BothWeights},
                                                             {"generalized", korvex::Model::Generalized}};
constexpr std::pair<const char*, korvex::Level> kLevels[] = {{"ratio", korvex::Level::Ratio},
                                                             {"interval", korvex::Level::Interval},
                                                             {"ordinal", korvex::Level::Ordinal},
                                                             {"nominal", korvex::Level::Nominal}};
constexpr std::pair<const char*, korvex::Ties> kTies[] = {{"primary", korvex::Ties::Primary},
                                                          {"secondary", korvex::Ties::Secondary}};
constexpr std::pair<const char*, korvex::Conditionality> kConditionalities[] = {
    {"matrix", korvex::Conditionality::Matrix},
    {"row", korvex::Conditionality::Row},
    {"unconditional", korvex::Conditionality::Unconditional}};
constexpr std::pair<const char*, korvex::Shape> kShapes[] = {{"symmetric", korvex::Shape::Symmetric},
                                                             {"asymmetric", korvex::Shape::Asymmetric},
                                                             {"rectangular", korvex::Shape::Rectangular}};
constexpr std::pair<const char*, korvex::MissingStart> kMissingStarts[] = {{"bounds", korvex::MissingStart::Bounds},
                                                                           {"means", korvex::MissingStart::Means}};

// Copies one data matrix out of numpy. The cast to FloatArray yields contiguous row-major floats,
// converting other types and layouts, so the values can be taken in one run: in a 2 x 3 array cell
// (1, 0) lands at index 3. The copy owns its memory and can therefore be read after the GIL is
// released.
korvex::Matrix matrixOf(const py::handle& m) {
  const FloatArray a = py::cast<FloatArray>(m);
  if (a.ndim() != 2) throw py::value_error("korvex: every data matrix must be a 2-D array");
  korvex::Matrix x;
  x.rows = static_cast<int>(a.shape(0));
  x.cols = static_cast<int>(a.shape(1));
  x.values.assign(a.data(), a.data() + a.size());
  return x;
}

// Makes one inner vector per array row. An array without rows gives an empty table, and its column
// count is lost.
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
  // Unlike number() and named(), a start accepts None as well as a missing key, and both mean that
  // no start is given.
  if (!d.contains(key) || d[key].is_none()) return std::nullopt;
  korvex::Start s;
  s.tables.push_back(tableOf(py::cast<FloatArray>(d[key])));
  s.use = korvex::StartUse::Start;
  return s;
}

// The problem the dictionary describes; "matrices" is a list of 2-D arrays
// (NaN for a missing cell). Keys left out keep the program's defaults.
korvex::Problem problemOf(const py::dict& d) {
  // The default-constructed Problem supplies every default: each field is passed as its own
  // fallback, so the defaults are not repeated here. All values are copied into C++ objects, which
  // is why callers run this while they hold the GIL and hand only the result to code that runs
  // without it.
  korvex::Problem p;
  p.title = number<std::string>(d, "title", p.title);
  // "matrices" is the one key without a default; when it is missing, the lookup raises KeyError.
  for (const py::handle m : py::cast<py::list>(d["matrices"])) {
    p.matrices.push_back(matrixOf(m));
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

// The width is taken from the first row, so all rows must be at least that long. An empty table
// gives a 0 x 0 array, not None, and callers can read its shape without a test.
py::array_t<double> arrayOf(const korvex::Table& t) {
  const std::size_t rows = t.size(), cols = rows == 0 ? 0 : t.front().size();
  py::array_t<double> a({rows, cols});
  auto v = a.mutable_unchecked<2>();
  for (std::size_t i = 0; i < rows; ++i)
    for (std::size_t j = 0; j < cols; ++j) v(i, j) = static_cast<double>(t[i][j]);
  return a;
}

// Widening to double is exact, so converting an element back to float later gives the value the
// library computed.
py::array_t<double> arrayOf(const std::vector<float>& x) {
  py::array_t<double> a(x.size());
  auto v = a.mutable_unchecked<1>();
  for (std::size_t i = 0; i < x.size(); ++i) v(i) = static_cast<double>(x[i]);
  return a;
}

// Both branches are wrapped in py::object because the conditional operator needs one common type
// for the float and for None.
py::object optionalNumber(const std::optional<float>& x) {
  return x ? py::object(py::float_(static_cast<double>(*x))) : py::object(py::none());
}

// One dictionary per partition, in the order of the vector. solutionOf also uses it for a single
// fit, by passing a one-element vector and taking element 0, so that overall, matrix and row fits
// have the same keys.
py::list partitionsOf(const std::vector<korvex::PartitionFit>& fits) {
  py::list out;
  for (const auto& f : fits)
    out.append(py::dict(py::arg("matrix") = f.matrix, py::arg("row") = f.row,
                        py::arg("stress") = static_cast<double>(f.stress),
                        py::arg("rsq") = static_cast<double>(f.rsq)));
  return out;
}

// Like the other converters here it creates Python objects throughout, so it must run with the GIL
// held.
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

// Absence is shown in two ways: the optional figures (sstress and the two overall fits) become
// None, while tables and vectors without content become empty arrays. A caller should therefore
// test the size of, say, "subject_weights" and not compare it with None.
py::dict solutionOf(const korvex::SolutionResults& s) {
  py::dict d;
  d["dimensions"] = s.dimensions;
  py::list history;
  for (const auto& h : s.history) history.append(py::make_tuple(h.iteration, static_cast<double>(h.sstress)));
  d["history"] = history;
  d["stop_code"] = s.stopCode;
  d["stop_text"] = s.stopText;
  d["sstress"] = optionalNumber(s.finalSstress);
  // The list made here is a temporary; py::object takes its own reference to the dictionary before
  // the list is destroyed.
  d["overall"] = s.overall ? py::object(partitionsOf({*s.overall})[0]) : py::object(py::none());
  d["matrices"] = partitionsOf(s.matrices);
  d["rows"] = partitionsOf(s.rows);
  py::dict observed;
  observed["overall"] =
      s.observedFit.overall ? py::object(partitionsOf({*s.observedFit.overall})[0]) : py::object(py::none());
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

// Solutions are converted whether or not the fatal text is empty, so a problem that ended early
// still shows the solutions it holds.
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
  // Owned by value and only read by the methods and the Python properties. The arrays handed out
  // are copies, so changes made to them in Python do not reach it.
  korvex::Analysis analysis;
  std::string message;  // the fatal error's message, empty after a normal end

  // Every call builds all dictionaries and arrays anew. For large problems a caller should keep
  // the returned list instead of calling again for each figure.
  py::list problems() const {
    py::list out;
    for (const auto& p : analysis.problems) out.append(problemResultsOf(p));
    return out;
  }
  // The names arrive as C++ strings and the analysis holds no Python objects, so the document can
  // be written with the GIL released. pybind11 turns the returned text into a Python string after
  // the guard has ended and the GIL is held again.
  std::string document(const std::vector<std::string>& stimuli, const std::vector<std::string>& subjects) const {
    korvex::Names names{stimuli, subjects};
    py::gil_scoped_release unlocked;
    return korvex::resultsDocument(analysis, names);
  }
};

// Sets only what both entry points share; fitProblem adds the thread count, runDeck the data files
// and the deck name. The other options keep the library's defaults.
korvex::Options optionsOf(std::int64_t workArea) {
  korvex::Options o;
  o.workArea = workArea;
  return o;
}

// Fits one problem and separates two kinds of failure. An AnalysisError brings an analysis with
// it, so a Result comes back normally with the error text in message; a plain Error leaves nothing
// to return and becomes a ValueError. Callers therefore have to look at message or status even
// when no exception was raised.
std::shared_ptr<Result> fitProblem(const py::dict& d, std::int64_t workArea, int threads) {
  // The dictionary has to be read before the GIL is released below; from there on only the C++
  // copy is used.
  const korvex::Problem problem = problemOf(d);
  auto r = std::make_shared<Result>();
  // Carries the text of a refusal out of the block, so that the Python exception is raised only
  // after the guard has taken the GIL back.
  std::string refused;
  korvex::Options o = optionsOf(workArea);
  o.threads = threads;
  {
    py::gil_scoped_release unlocked;
    try {
      r->analysis = korvex::fit(problem, o);
    } catch (const korvex::AnalysisError& e) {
      // This handler stands before the one for Error, so the analysis the exception carries is
      // kept and not reduced to its message.
      r->analysis = e.analysis;
      r->message = e.what();
    } catch (const korvex::Error& e) {
      refused = e.what();
    }
  }
  if (!refused.empty()) throw py::value_error(refused);
  return r;
}

// Runs a whole deck from memory; files maps integer keys to the contents of data files, so the
// caller supplies their text and not their paths. The korvex:: qualification on the call inside is
// needed, since the plain name would mean this function.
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
      // A fatal end inside a deck is reported in the analysis and not by an exception, so its text
      // is copied to message, where fitProblem puts its own. Python code can then check both kinds
      // of run in the same way.
      r->message = r->analysis.fatal;
    } catch (const korvex::Error& e) {
      refused = e.what();
    }
  }
  if (!refused.empty()) throw py::value_error(refused);
  return r;
}

// pybind11 would decode a returned std::string as UTF-8 and raise an error on bytes that are not
// valid UTF-8, such as the line-drawing characters of code page 437. As bytes the output reaches
// Python unchanged.
py::bytes bytesOf(const std::string& s) { return py::bytes(s); }

// ---------------------------------------------------------------------------
// The stability analyses: replicates in pieces (first, count) so that the
// pieces can run anywhere, and the summaries of pieces put together.
// ---------------------------------------------------------------------------
namespace st = korvex::stability;

constexpr std::pair<const char*, st::RandomData> kRandomData[] = {
    {"permuted_within_partitions", st::RandomData::PermutedWithinPartitions},
    {"permuted_within_matrices", st::RandomData::PermutedWithinMatrices},
    {"uniform", st::RandomData::Uniform}};

// The kind of random data has no default: a name outside the table raises ValueError, and
// randomReplicates calls this before it starts any fits.
st::RandomData randomDataOf(const std::string& name) {
  for (const auto& [n, k] : kRandomData)
    if (name == n) return k;
  throw py::value_error("korvex: unknown random data " + name);
}

// Callers without a seed argument of their own, such as the observed fit, the jackknife and the
// caller's own samples, pass 0 for seed.
st::Settings settingsOf(int dimensions, std::uint64_t seed, int threads, double level = 0.95) {
  st::Settings s;
  s.dimensions = dimensions;
  s.seed = seed;
  s.threads = threads;
  s.level = level;
  return s;
}

// Runs f with the GIL released; the library's Error becomes ValueError.
template <typename F>
auto unlocked(F&& f) {
  std::string refused;
  // Declared outside the block so that it outlives the guard, which requires a
  // default-constructible and assignable result type. A shared_ptr meets this whatever it points
  // to, and the observed fit and the jackknife return their results in one.
  decltype(f()) out{};
  {
    py::gil_scoped_release released;
    try {
      // f must not touch Python objects, not even to copy or drop a reference, because the GIL is
      // not held here. The callers convert their dictionaries first and capture only C++ values.
      out = f();
    } catch (const korvex::Error& e) {
      refused = e.what();
    }
  }
  // Raised only now that the GIL is held again. Exceptions other than korvex::Error pass through
  // unlocked, and the guard takes the GIL back as they leave the block.
  if (!refused.empty()) throw py::value_error(refused);
  return out;
}

// The figures of a failed replicate become NaN, so a value left in the struct cannot be taken for
// a real fit.
double nanIfNot(bool ok, float v) { return ok ? static_cast<double>(v) : std::numeric_limits<double>::quiet_NaN(); }

// Makes the dictionary that the replicate and summary functions take as their observed argument.
// solutionFrom reads "dimensions", "sstress", "stress" and "configuration" from it, so these keys
// must stay the same in both places.
py::dict observedOf(const py::dict& problem, int dimensions) {
  const korvex::Problem p = problemOf(problem);
  const auto o = unlocked([&] { return std::make_shared<st::Observed>(st::observe(p, settingsOf(dimensions, 0, 1))); });
  const st::FitFigures f = st::fitFigures(o->solution());
  py::dict d;
  d["dimensions"] = o->dimensions;
  d["sstress"] = static_cast<double>(f.sstress);
  d["stress"] = static_cast<double>(f.stress);
  d["configuration"] = arrayOf(o->solution().configuration);
  d["subject_weights"] = arrayOf(o->solution().subjectWeights);
  return d;
}

// Turns a piece of replicates into parallel columns: entry r of every array and of errors belongs
// to the same replicate. Pieces computed apart can be joined by appending column to column, after
// which fitReplicatesFrom reads the whole as one.
py::dict fitReplicatesOf(const std::vector<st::FitReplicate>& reps) {
  py::array_t<std::int64_t> index(reps.size());
  py::array_t<bool> ok(reps.size());
  py::array_t<double> sstress(reps.size()), stress(reps.size());
  py::list errors;
  for (std::size_t r = 0; r < reps.size(); ++r) {
    // The replicate's own number is stored because it need not equal its place r in the piece.
    index.mutable_at(r) = reps[r].index;
    ok.mutable_at(r) = reps[r].ok;
    sstress.mutable_at(r) = nanIfNot(reps[r].ok, reps[r].fit.sstress);
    stress.mutable_at(r) = nanIfNot(reps[r].ok, reps[r].fit.stress);
    errors.append(reps[r].error);
  }
  py::dict d;
  d["index"] = index;
  d["ok"] = ok;
  d["sstress"] = sstress;
  d["stress"] = stress;
  d["errors"] = errors;
  return d;
}

// The inverse of fitReplicatesOf, except that the error texts are not read back. The length of
// "index" sets the number of replicates; at() checks its bounds, so a shorter column raises an
// IndexError. Narrowing to float restores the original figures, and the NaN of a failed replicate
// stays NaN beside ok = false.
std::vector<st::FitReplicate> fitReplicatesFrom(const py::dict& d) {
  const auto index = py::cast<py::array_t<std::int64_t>>(d["index"]);
  const auto ok = py::cast<py::array_t<bool>>(d["ok"]);
  const auto sstress = py::cast<py::array_t<double>>(d["sstress"]);
  const auto stress = py::cast<py::array_t<double>>(d["stress"]);
  std::vector<st::FitReplicate> reps(static_cast<std::size_t>(index.size()));
  for (std::size_t r = 0; r < reps.size(); ++r) {
    reps[r].index = static_cast<int>(index.at(r));
    reps[r].ok = ok.at(r);
    // The order is SSTRESS first, then STRESS; the observed figures in summarizeNorms and
    // summarizePermutations are written in the same order.
    reps[r].fit = {static_cast<float>(sstress.at(r)), static_cast<float>(stress.at(r))};
  }
  return reps;
}

py::dict distributionOf(const st::Distribution& x) {
  py::dict d;
  d["probabilities"] = x.probabilities;
  d["quantiles"] = x.quantiles;
  d["mean"] = x.mean;
  d["sd"] = x.sd;
  d["percentile"] = x.percentile;
  return d;
}

// Fits one piece of the replicates. The problem and the kind are converted before the GIL is
// released, and a failed fit comes back as an entry with ok = false and its error text.
py::dict randomReplicates(const py::dict& problem, const std::string& kind, int first, int count, std::uint64_t seed,
                          int dimensions, int threads) {
  const korvex::Problem p = problemOf(problem);
  const auto k = randomDataOf(kind);
  return fitReplicatesOf(
      unlocked([&] { return st::fitReplicates(p, k, first, count, settingsOf(dimensions, seed, threads)); }));
}

// The replicate dictionary does not record how its data were made, so the caller must pass the
// same kind that was given to randomReplicates.
py::dict summarizeNorms(double sstress, double stress, const std::string& kind, const py::dict& reps) {
  const st::NormsResult n = st::summarizeNorms({static_cast<float>(sstress), static_cast<float>(stress)},
                                               randomDataOf(kind), fitReplicatesFrom(reps));
  py::dict d;
  d["used"] = n.used;
  d["sstress"] = distributionOf(n.sstress);
  d["stress"] = distributionOf(n.stress);
  return d;
}

// The caller supplies only the observed STRESS; the 0 fills the place of the SSTRESS that comes
// before it in the figures.
py::dict summarizePermutations(double stress, const py::dict& reps) {
  const st::PermutationResult t =
      st::summarizePermutations({0.0f, static_cast<float>(stress)}, fitReplicatesFrom(reps));
  py::dict d;
  d["used"] = t.used;
  d["p_value"] = t.pValue;
  return d;
}

// The observed solution a piece of the bootstrap aligns to, as the
// library's values (only what alignment reads).
korvex::SolutionResults solutionFrom(const py::dict& observed) {
  // Fields that are not set below keep their defaults, so the result must not be used as a full
  // solution. Its dimensions and configuration also size the arrays of the replicates.
  korvex::SolutionResults s;
  s.dimensions = py::cast<int>(observed["dimensions"]);
  s.configuration = tableOf(py::cast<FloatArray>(observed["configuration"]));
  s.finalSstress = py::cast<float>(observed["sstress"]);
  // Matrix 0, row 0 and an RSQ of 0 only fill places here; the STRESS is the one figure taken from
  // the dictionary.
  s.overall = korvex::PartitionFit{0, 0, py::cast<float>(observed["stress"]), 0.0f};
  return s;
}

// Stacks tables into a replicates x rows x cols array. A null pointer gives a slice of NaN, and a
// table with fewer than rows rows is filled up with NaN, so slice r stays in line with entry r of
// the other columns. With three replicates of which the second failed, slice 1 is all NaN. Rows
// that are present must have at least cols values.
py::array_t<double> cubeOf(const std::vector<const korvex::Table*>& tables, std::size_t rows, std::size_t cols) {
  py::array_t<double> a({tables.size(), rows, cols});
  auto v = a.mutable_unchecked<3>();
  for (std::size_t r = 0; r < tables.size(); ++r)
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t k = 0; k < cols; ++k)
        v(r, i, k) = tables[r] && i < tables[r]->size() ? static_cast<double>((*tables[r])[i][k])
                                                        : std::numeric_limits<double>::quiet_NaN();
  return a;
}

py::dict bootstrapReplicatesOf(const std::vector<st::BootstrapReplicate>& reps, const korvex::SolutionResults& solution,
                               std::size_t subjects) {
  const std::size_t n = solution.configuration.size(), dims = static_cast<std::size_t>(solution.dimensions);
  std::vector<const korvex::Table*> x, w;
  bool weighted = false;
  for (const auto& r : reps) {
    // The pointers refer into reps and avoid copying the tables; they stay valid because reps is
    // not changed before cubeOf has read them.
    x.push_back(r.ok ? &r.configuration : nullptr);
    // Weights are left out both for a failed replicate and for one without subject weights.
    w.push_back(r.ok && !r.subjectWeights.empty() ? &r.subjectWeights : nullptr);
    weighted = weighted || w.back() != nullptr;
  }
  std::vector<st::FitReplicate> figures;
  // Only the figures are copied, so that fitReplicatesOf writes the same columns for the bootstrap
  // as for random data.
  for (const auto& r : reps) figures.push_back({r.index, r.ok, r.error, r.fit});
  py::dict d = fitReplicatesOf(figures);
  d["configurations"] = cubeOf(x, n, dims);
  // One replicate with weights is enough for an array, in which the others are NaN. Without any
  // the entry is None, so a piece whose replicates all failed gives None even under a weighted
  // model, which matters when pieces are joined.
  d["subject_weights"] = weighted ? py::object(cubeOf(w, subjects, dims)) : py::object(py::none());
  py::array_t<std::int64_t> drawn({reps.size(), subjects});
  auto v = drawn.mutable_unchecked<2>();
  // A replicate that lists fewer subjects than there are columns is filled up with -1: the draw 2,
  // 0 in three columns becomes 2, 0, -1. summarizeBootstrap drops the negative entries again.
  for (std::size_t r = 0; r < reps.size(); ++r)
    for (std::size_t j = 0; j < subjects; ++j) v(r, j) = j < reps[r].subjects.size() ? reps[r].subjects[j] : -1;
  d["subjects"] = drawn;
  return d;
}

// Takes the dimensionality from the observed solution and not from an argument, so each piece is
// fitted in the space it is aligned to. The number of matrices in the problem gives the number of
// subjects.
py::dict bootstrapReplicates(const py::dict& problem, const py::dict& observed, int first, int count,
                             std::uint64_t seed, int threads) {
  const korvex::Problem p = problemOf(problem);
  const korvex::SolutionResults solution = solutionFrom(observed);
  const auto reps = unlocked([&] {
    return st::bootstrapReplicates(p, solution, {}, first, count, settingsOf(solution.dimensions, seed, threads));
  });
  return bootstrapReplicatesOf(reps, solution, p.matrices.size());
}

// Replicates of samples the caller made (the matrices of replicates first,
// first + 1, ...), e.g. from resampled rows of raw data.
py::dict sampleReplicates(const py::dict& problem, const py::dict& observed, const py::list& samples, int first,
                          int threads) {
  // The problem is needed although the samples bring their own data: it goes to the library with
  // them, and its matrix count sizes the weight and subject arrays.
  const korvex::Problem p = problemOf(problem);
  const korvex::SolutionResults solution = solutionFrom(observed);
  // The outer vector holds one entry per replicate, the inner one that replicate's matrices. All
  // are copied here, since the numpy arrays may not be read once the GIL is released.
  std::vector<std::vector<korvex::Matrix>> m;
  for (const py::handle sample : samples) {
    m.emplace_back();
    for (const py::handle x : py::cast<py::list>(sample)) m.back().push_back(matrixOf(x));
  }
  const auto reps = unlocked(
      [&] { return st::bootstrapReplicates(p, solution, m, first, settingsOf(solution.dimensions, 0, threads)); });
  return bootstrapReplicatesOf(reps, solution, p.matrices.size());
}

// The rows (0-based) of replicates first ... first + count - 1 of a bootstrap
// of `rows` raw rows: each replicate's draw with replacement from its own
// generator, as the subject bootstrap draws subjects.
// With several data sets (rows[s] rows each), one generator per replicate
// draws each set's rows in turn: row t of the result holds set 0's draw,
// then set 1's, each counted within its set.
py::array_t<std::int64_t> resampledRows(const std::vector<int>& rows, std::uint64_t seed, int first, int count) {
  // The draws of all data sets stand side by side, so the width is the sum of their sizes. With
  // rows = {3, 2} each result row has 5 columns: 0 to 2 hold values 0 ... 2 for the first set, 3
  // and 4 hold values 0 ... 1 for the second.
  std::size_t total = 0;
  for (int n : rows) {
    if (n < 1) throw py::value_error("korvex: every data set needs at least one row");
    total += static_cast<std::size_t>(n);
  }
  // Tested before the allocation, because a negative count would turn into a huge size in the cast
  // to size_t.
  if (first < 0 || count < 0) throw py::value_error("korvex: the first replicate and count must not be negative");
  py::array_t<std::int64_t> out({static_cast<std::size_t>(count), total});
  auto v = out.mutable_unchecked<2>();
  for (int t = 0; t < count; ++t) {
    // Seeded from the replicate's number first + t and not from its place in this call, and no
    // generator state passes from one replicate to the next. Replicate 12 thus gets the same seed
    // whether the call starts at 0 or at 10.
    std::mt19937_64 generator(st::replicateSeed(seed, first + t));
    // Runs on across the data sets and starts again for each replicate, which puts each set's draw
    // directly after the one before it.
    py::ssize_t at = 0;
    for (int n : rows)
      for (int i : st::resampledSubjects(n, generator)) v(t, at++) = i;
  }
  return out;
}

// Takes slice r of a cube made by cubeOf back into a table of floats. The table has as many rows
// as the cube, so rows that were filled up come back as rows of NaN.
korvex::Table tableAt(const py::detail::unchecked_reference<double, 3>& v, py::ssize_t r) {
  korvex::Table t(static_cast<std::size_t>(v.shape(1)));
  for (py::ssize_t i = 0; i < v.shape(1); ++i)
    for (py::ssize_t k = 0; k < v.shape(2); ++k)
      t[static_cast<std::size_t>(i)].push_back(static_cast<float>(v(r, i, k)));
  return t;
}

// Rebuilds the replicates from the joined columns of bootstrapReplicatesOf, has the library
// summarise them and converts the result. Position r means the same replicate in all columns, so
// the pieces must have been joined in the same order for every key.
py::dict summarizeBootstrap(const py::dict& problem, const py::dict& observed, const py::dict& reps, double level) {
  const korvex::Problem p = problemOf(problem);
  const korvex::SolutionResults solution = solutionFrom(observed);
  std::vector<st::BootstrapReplicate> replicates;
  // The subjects, configuration and weights start empty and are filled in by the loop below; the
  // error text is not needed for the summary and stays empty.
  for (const auto& f : fitReplicatesFrom(reps)) replicates.push_back({f.index, f.ok, "", f.fit, {}, {}, {}});
  const auto x = py::cast<py::array_t<double>>(reps["configurations"]).unchecked<3>();
  const auto drawn = py::cast<py::array_t<std::int64_t>>(reps["subjects"]).unchecked<2>();
  const bool weighted = !reps["subject_weights"].is_none();
  // Without weights this is an empty one-dimensional array, for which unchecked<3>() would throw.
  // That call is therefore made inside the loop and only when weighted is true.
  py::array_t<double> wa = weighted ? py::cast<py::array_t<double>>(reps["subject_weights"]) : py::array_t<double>();
  for (std::size_t r = 0; r < replicates.size(); ++r) {
    const auto rr = static_cast<py::ssize_t>(r);
    // Negative entries are the filler written by bootstrapReplicatesOf. Leaving them out restores
    // the draw at its own length, for failed replicates too.
    for (py::ssize_t j = 0; j < drawn.shape(1); ++j)
      if (drawn(rr, j) >= 0) replicates[r].subjects.push_back(static_cast<int>(drawn(rr, j)));
    // The slices of a failed replicate hold only NaN. It keeps its place in the list with an empty
    // configuration, and ok = false marks it.
    if (!replicates[r].ok) continue;
    replicates[r].configuration = tableAt(x, rr);
    if (weighted) replicates[r].subjectWeights = tableAt(wa.unchecked<3>(), rr);
  }
  const st::BootstrapResult b = st::summarizeBootstrap(p, solution, std::move(replicates), level);
  py::dict d;
  d["used"] = b.used;
  d["stability"] = b.stability;
  d["mean"] = arrayOf(b.mean);
  d["sd"] = arrayOf(b.sd);
  // The first covariance matrix gives dims, which also sets the width of the weight intervals
  // below. Without covariances the result is a 0 x 0 x 0 array.
  const std::size_t n = b.covariances.size(), dims = n ? b.covariances.front().size() : 0;
  py::array_t<double> cov({n, dims, dims});
  auto c = cov.mutable_unchecked<3>();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t a = 0; a < dims; ++a)
      for (std::size_t k = 0; k < dims; ++k) c(i, a, k) = b.covariances[i][a][k];
  d["covariances"] = cov;
  // No intervals give None and not an empty array, as with "subject_weights" in the replicates.
  if (b.weightIntervals.empty()) {
    d["weight_intervals"] = py::none();
  } else {
    py::array_t<double> wi({b.weightIntervals.size(), dims, std::size_t{2}});
    auto v = wi.mutable_unchecked<3>();
    for (std::size_t s = 0; s < b.weightIntervals.size(); ++s)
      for (std::size_t k = 0; k < dims; ++k) {
        // On the last axis 0 is the lower and 1 the upper limit, for each row s and dimension k.
        v(s, k, 0) = b.weightIntervals[s][k].lower;
        v(s, k, 1) = b.weightIntervals[s][k].upper;
      }
    d["weight_intervals"] = wi;
  }
  return d;
}

st::LeaveOut leaveOutOf(const std::string& leaveOut) {
  if (leaveOut != "stimulus" && leaveOut != "subject")
    throw py::value_error("korvex: leave_out must be 'stimulus' or 'subject'; got " + leaveOut);
  // The test above has already refused other texts, so whatever is not "stimulus" must be
  // "subject" here. A new choice has to be added to both statements.
  return leaveOut == "stimulus" ? st::LeaveOut::Stimulus : st::LeaveOut::Subject;
}

// Used by jackknifeOf and by summarizeJackknife, so the analysis in one call and the one in pieces
// return the same keys.
py::dict jackknifeDict(const st::JackknifeResult& j) {
  py::dict d;
  d["stability"] = j.stability;
  d["cross_validity"] = j.crossValidity;
  d["dispersion"] = j.dispersion;
  d["used"] = j.used;
  d["centroid"] = arrayOf(j.centroid);
  std::vector<const korvex::Table*> x;
  // ok and configurations run in parallel, one entry per left-out case. A case that failed gives a
  // null pointer and so a slice of NaN, which keeps the later cases in their places.
  for (std::size_t i = 0; i < j.configurations.size(); ++i) x.push_back(j.ok[i] ? &j.configurations[i] : nullptr);
  d["coordinates"] = cubeOf(x, j.solution.size(), j.solution.empty() ? 0 : j.solution.front().size());
  d["errors"] = j.errors;
  return d;
}

// Does the analysis in one call and needs no observed solution from the caller, only the
// dimensionality. jackknifeReplicates and summarizeJackknife split the same work into pieces.
py::dict jackknifeOf(const py::dict& problem, const std::string& leaveOut, int dimensions, int threads) {
  const korvex::Problem p = problemOf(problem);
  const auto which = leaveOutOf(leaveOut);
  const auto j = unlocked([&] {
    return std::make_shared<st::JackknifeResult>(st::jackknife(p, which, settingsOf(dimensions, 0, threads)));
  });
  return jackknifeDict(*j);
}

// The leave-one-out fits first ... first + count - 1, not yet aligned.
py::dict jackknifeReplicates(const py::dict& problem, const std::string& leaveOut, const py::dict& observed, int first,
                             int count, int threads) {
  const korvex::Problem p = problemOf(problem);
  const auto which = leaveOutOf(leaveOut);
  // Supplies the dimensionality of the fits and the size of the configuration slices, so every
  // piece must be given the same observed dictionary.
  const korvex::SolutionResults solution = solutionFrom(observed);
  const auto reps = unlocked([&] {
    return st::jackknifeReplicates(p, which, solution, first, count, settingsOf(solution.dimensions, 0, threads));
  });
  std::vector<st::FitReplicate> figures;
  std::vector<const korvex::Table*> x;
  for (const auto& r : reps) {
    figures.push_back({r.index, r.ok, r.error, r.fit});
    x.push_back(r.ok ? &r.configuration : nullptr);
  }
  py::dict d = fitReplicatesOf(figures);
  d["configurations"] = cubeOf(x, solution.configuration.size(), static_cast<std::size_t>(solution.dimensions));
  return d;
}

py::dict summarizeJackknife(const py::dict& problem, const std::string& leaveOut, const py::dict& observed,
                            const py::dict& reps) {
  const korvex::Problem p = problemOf(problem);
  const auto which = leaveOutOf(leaveOut);
  const korvex::SolutionResults solution = solutionFrom(observed);
  const auto x = py::cast<py::array_t<double>>(reps["configurations"]).unchecked<3>();
  // fitReplicatesFrom does not read the error texts, so they are fetched separately. They are then
  // indexed by place without a bounds check and must be as many as the entries of "index".
  const auto errors = py::cast<std::vector<std::string>>(reps["errors"]);
  std::vector<st::JackknifeReplicate> replicates;
  for (const auto& f : fitReplicatesFrom(reps)) {
    // The number of replicates stored so far is the place of f in the columns, and it picks the
    // matching error text and slice. f.index would not do, since it is the replicate's own number.
    const auto r = static_cast<py::ssize_t>(replicates.size());
    replicates.push_back(
        {f.index, f.ok, errors[static_cast<std::size_t>(r)], f.fit, f.ok ? tableAt(x, r) : korvex::Table()});
  }
  const auto j = unlocked([&] {
    // The replicates are plain C++ values by now, so they can be moved into the library and
    // summarised with the GIL released.
    return std::make_shared<st::JackknifeResult>(st::summarizeJackknife(p, which, solution, std::move(replicates)));
  });
  return jackknifeDict(*j);
}

}  // namespace

// The name _core must match the name of the compiled extension, because Python looks for an
// initialisation function formed from it.
PYBIND11_MODULE(_core, m) {
  m.doc() = "The KORVEX library in-process: fit a problem given as arrays, run a deck given as text.";
  m.def("version", &korvex::version, "The program version.");
  // The holder is a shared_ptr because fitProblem and runDeck return one. No constructor is bound,
  // so Python code gets a Result only from fit or run_deck.
  py::class_<Result, std::shared_ptr<Result>>(m, "Result", "What one analysis gave back.")
      .def_property_readonly("status", [](const Result& r) { return r.analysis.status; })
      .def_property_readonly("message", [](const Result& r) { return r.message; })
      .def_property_readonly(
          "report", [](const Result& r) { return bytesOf(r.analysis.report); }, "The report's bytes (code page 437).")
      .def_property_readonly("screen", [](const Result& r) { return bytesOf(r.analysis.screen); })
      .def_property_readonly("punch", [](const Result& r) { return bytesOf(r.analysis.punch); })
      .def_property_readonly("plot_data", [](const Result& r) { return bytesOf(r.analysis.plotData); })
      .def("problems", &Result::problems, "The results of every problem as dictionaries of arrays.")
      .def("document", &Result::document, py::arg("stimuli") = std::vector<std::string>{},
           py::arg("subjects") = std::vector<std::string>{}, "The JSON results document, as text.");
  m.def("fit", &fitProblem, py::arg("problem"), py::arg("work_area") = 0, py::arg("threads") = 0,
        "Fits a problem given as a dictionary, in `threads` threads (0: every core; the results are the same for "
        "any number); the GIL is released while the analysis runs.");
  m.def("run_deck", &runDeck, py::arg("deck"), py::arg("work_area") = 0,
        py::arg("data_files") = std::map<int, std::string>{}, py::arg("deck_name") = "DECK",
        "Runs every problem of a deck given as text, in memory.");
  // Goes through problemOf like fit does, so keys that are left out take the same defaults in the
  // deck as in a direct fit.
  m.def(
      "deck_of", [](const py::dict& d) { return korvex::deckOf(problemOf(d)); }, py::arg("problem"),
      "The deck that holds the same problem.");
  // The stability functions build on each other: the observed fit comes first, its dictionary goes
  // to the bootstrap and jackknife replicates, and the joined replicates go to the matching
  // summary.
  m.def("stability_observed", &observedOf, py::arg("problem"), py::arg("dimensions"),
        "The observed fit of the stability analyses: the problem at one dimensionality alone.");
  m.def("stability_random_replicates", &randomReplicates, py::arg("problem"), py::arg("kind"), py::arg("first"),
        py::arg("count"), py::arg("seed"), py::arg("dimensions"), py::arg("threads"),
        "Fits of random-data replicates first ... first + count - 1, in threads.");
  m.def("stability_summarize_norms", &summarizeNorms, py::arg("sstress"), py::arg("stress"), py::arg("kind"),
        py::arg("replicates"));
  m.def("stability_summarize_permutations", &summarizePermutations, py::arg("stress"), py::arg("replicates"));
  m.def("stability_bootstrap_replicates", &bootstrapReplicates, py::arg("problem"), py::arg("observed"),
        py::arg("first"), py::arg("count"), py::arg("seed"), py::arg("threads"),
        "Bootstrap replicates over subjects, aligned to the observed solution, in threads.");
  m.def("stability_summarize_bootstrap", &summarizeBootstrap, py::arg("problem"), py::arg("observed"),
        py::arg("replicates"), py::arg("level"));
  m.def("stability_sample_replicates", &sampleReplicates, py::arg("problem"), py::arg("observed"), py::arg("samples"),
        py::arg("first"), py::arg("threads"),
        "Bootstrap replicates of the caller's samples (the matrices of replicates first, first + 1, ...), in threads.");
  // Meant to be used before stability_sample_replicates: the caller forms each replicate's
  // matrices from the rows drawn here and passes them on with the same first.
  m.def("stability_resampled_rows", &resampledRows, py::arg("rows"), py::arg("seed"), py::arg("first"),
        py::arg("count"), "The raw rows each bootstrap replicate draws with replacement, from its own seed.");
  m.def("stability_jackknife_replicates", &jackknifeReplicates, py::arg("problem"), py::arg("leave_out"),
        py::arg("observed"), py::arg("first"), py::arg("count"), py::arg("threads"),
        "The leave-one-out fits first ... first + count - 1 of the jackknife, in threads.");
  m.def("stability_summarize_jackknife", &summarizeJackknife, py::arg("problem"), py::arg("leave_out"),
        py::arg("observed"), py::arg("replicates"));
  m.def("stability_jackknife", &jackknifeOf, py::arg("problem"), py::arg("leave_out"), py::arg("dimensions"),
        py::arg("threads"));
}
