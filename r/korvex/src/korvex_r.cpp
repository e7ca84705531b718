// The R interface: a problem built from R values, fitted in-process by the
// library, and its results handed back as R lists shaped like the results
// document (the same names), so that one R function turns either into the
// package's objects.
#include <Rcpp.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "korvex/korvex.h"
#include "korvex/stability.h"

namespace {

using korvex::Table;

// Reads one string parameter and turns it into the library's enum by comparing it with the labels
// in table order. An unknown label ends in Rcpp::stop, which throws, so no value has to be
// returned after the loop. Callers must name E themselves, as choice<Shape>(...), because it can't
// be deduced from nested braces.
template <typename E>
E choice(const Rcpp::List& params, const char* name, std::initializer_list<std::pair<const char*, E>> table) {
  // The parameter must be present in the list: looking up an absent name throws, and
  // as<std::string> does the same for a value that isn't a single string.
  const std::string value = Rcpp::as<std::string>(params[name]);
  for (const auto& [label, e] : table)
    if (value == label) return e;
  Rcpp::stop("korvex: unknown %s \"%s\"", name, value);
}

// Copies an R matrix into rows of floats, one inner vector per row, for the starting values that
// problemOf passes on. It is the reverse of table() apart from the precision lost in going from
// double to float. An R NA is a NaN, so it arrives here as a float NaN.
Table tableOf(const Rcpp::NumericMatrix& m) {
  Table t(static_cast<std::size_t>(m.nrow()), std::vector<float>(static_cast<std::size_t>(m.ncol())));
  for (int i = 0; i < m.nrow(); ++i)
    for (int j = 0; j < m.ncol(); ++j) t[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = static_cast<float>(m(i, j));
  return t;
}

// R's column-major matrix, or the lower triangle of a dist object (a
// vector with a Size attribute; its diagonal is missing), as the library's
// row-major matrix; NA and NaN cells are missing. The dimensions are read
// once: each read of an attribute searches the object's attribute list.
korvex::Matrix matrixOf(SEXP x) {
  // R's NA_real_ is a NaN with a special payload, so isnan catches both NA and NaN, and the two
  // become the same plain NaN.
  const auto cell = [](double v) { return std::isnan(v) ? std::nanf("") : static_cast<float>(v); };
  // An integer or logical matrix is coerced here to a new double vector, with its NAs turned into
  // NA_real_. The object must stay in scope while v is used, since it keeps that memory protected
  // from R's garbage collector. The dimensions and Size are still read from x itself.
  const Rcpp::NumericVector values(x);
  const double* v = values.begin();
  if (Rf_isMatrix(x)) {
    const int rows = Rf_nrows(x), cols = Rf_ncols(x);
    // The size is widened before multiplying so that rows * cols isn't computed in int, where a
    // large matrix would overflow. The index sums below are widened for the same reason.
    korvex::Matrix out{rows, cols, std::vector<float>(static_cast<std::size_t>(rows) * cols)};
    // Walks the source in its own memory order and transposes the layout. In a 2 x 3 matrix, row 0
    // of column 2 is read from v[2 * 2 + 0] = v[4] and written to values[0 * 3 + 2] = values[2].
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i)
        out.values[static_cast<std::size_t>(i) * cols + j] = cell(v[static_cast<std::size_t>(j) * rows + i]);
    return out;
  }
  // Anything that isn't a matrix is taken for a dist. Without a Size attribute the lookup yields
  // NULL, which as<int> rejects with an error, so a plain vector doesn't get through.
  const int n = Rcpp::as<int>(Rf_getAttrib(x, Rf_install("Size")));
  korvex::Matrix out{n, n, std::vector<float>(static_cast<std::size_t>(n) * n)};
  // The loops consume n * (n - 1) / 2 values, which is the length a dist of Size n must have. For
  // n = 3 the three values go to cells (1,0), (2,0) and (2,1), and each is also written to its
  // mirror cell, so the result is a full symmetric square.
  std::size_t at = 0;  // a dist lists column after column of the lower triangle
  for (int j = 0; j < n; ++j) {
    out.values[static_cast<std::size_t>(j) * n + j] = std::nanf("");
    for (int i = j + 1; i < n; ++i) {
      const float c = cell(v[at++]);
      out.values[static_cast<std::size_t>(i) * n + j] = c;
      out.values[static_cast<std::size_t>(j) * n + i] = c;
    }
  }
  return out;
}

// Builds the library's problem from the R arguments and is shared by the fit, the deck and the
// stability analyses, so they all read parameters alike. Apart from the four starting tables, the
// parameters read here are required by name, and a missing one raises an error. The data are
// copied into C++ vectors, so the problem doesn't depend on R memory afterwards.
korvex::Problem problemOf(const Rcpp::List& matrices, const Rcpp::List& params) {
  using korvex::Conditionality, korvex::Level, korvex::Model, korvex::Shape, korvex::Ties;
  korvex::Problem p;
  p.title = Rcpp::as<std::string>(params["title"]);
  for (R_xlen_t k = 0; k < matrices.size(); ++k) p.matrices.push_back(matrixOf(matrices[k]));
  p.shape = choice<Shape>(params, "shape",
                          {{"symmetric", Shape::Symmetric}, {"asymmetric", Shape::Asymmetric}, {"rectangular", Shape::Rectangular}});
  p.model = choice<Model>(params, "model",
                          {{"euclidean", Model::Euclidean},
                           {"subject", Model::SubjectWeights},
                           {"stimulus", Model::StimulusWeights},
                           {"both", Model::BothWeights},
                           {"generalized", Model::Generalized}});
  // "polynomial" has no level of its own: it maps to Interval, as "interval" does, and the two can
  // differ only through the degree that is set below.
  p.level = choice<Level>(params, "level",
                          {{"ratio", Level::Ratio}, {"interval", Level::Interval}, {"ordinal", Level::Ordinal},
                           {"nominal", Level::Nominal}, {"polynomial", Level::Interval}});
  p.ties = choice<Ties>(params, "ties", {{"primary", Ties::Primary}, {"secondary", Ties::Secondary}});
  p.conditionality = choice<Conditionality>(
      params, "conditionality",
      {{"matrix", Conditionality::Matrix}, {"row", Conditionality::Row}, {"unconditional", Conditionality::Unconditional}});
  p.similarities = Rcpp::as<bool>(params["similarities"]);
  p.degree = Rcpp::as<int>(params["degree"]);
  p.maxDimensions = Rcpp::as<int>(params["ndim"]);
  p.minDimensions = Rcpp::as<int>(params["min_ndim"]);
  p.negativeWeights = Rcpp::as<bool>(params["negative_weights"]);
  p.maxIterations = Rcpp::as<int>(params["max_iter"]);
  // The stopping threshold is narrowed to float, so a value such as 0.001 becomes the nearest
  // float and not the exact double that R holds.
  p.epsilon = static_cast<float>(Rcpp::as<double>(params["eps"]));
  p.minSstress = Rcpp::as<double>(params["min_sstress"]);
  p.directions = Rcpp::as<int>(params["directions"]);
  p.missingStart = choice<korvex::MissingStart>(params, "missing_start",
                                                {{"bounds", korvex::MissingStart::Bounds}, {"means", korvex::MissingStart::Means}});
  // Fills one optional starting table. The name is tested before it is read, because reading an
  // absent element throws; an element that is NULL counts as absent too. In both cases the
  // optional is left as the Problem was constructed.
  const auto start = [&](const char* name, std::optional<korvex::Start>& to) {
    if (params.containsElementNamed(name) && !Rf_isNull(params[name]))
      to = korvex::Start{{tableOf(Rcpp::NumericMatrix(params[name]))}, korvex::StartUse::Start};
  };
  start("init_conf", p.configuration);
  start("init_column_conf", p.columnConfiguration);
  start("init_weights", p.subjectWeights);
  start("init_stimulus_weights", p.stimulusWeights);
  return p;
}

// Widens floats to the doubles R uses. The float's rounding stays visible, so 0.1f shows up in R
// as about 0.100000001, and a NaN stays NaN and isn't turned into NA.
Rcpp::NumericVector reals(const std::vector<float>& v) { return Rcpp::NumericVector(v.begin(), v.end()); }

// Copies a table into a new R matrix. The width is taken from the first row, so the other rows
// must be at least as long; an empty table gives a 0 x 0 matrix and front() isn't called on it.
// NaN cells stay NaN here, whereas cubeOf turns them into NA.
Rcpp::NumericMatrix table(const Table& t) {
  const int rows = static_cast<int>(t.size()), cols = rows == 0 ? 0 : static_cast<int>(t.front().size());
  Rcpp::NumericMatrix m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = static_cast<double>(t[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
  return m;
}

// Turns a list of fits into four parallel vectors, ready to be the columns of a data frame. The
// matrix and row numbers are passed on as the library counts them, with no shift. An empty input
// gives four vectors of length zero.
Rcpp::List partitions(const std::vector<korvex::PartitionFit>& v) {
  // Rcpp vectors copy themselves on every push_back, which is acceptable for these short lists but
  // would be slow for cell data; cellsOf allocates its vectors at full size instead.
  Rcpp::IntegerVector matrix, row;
  Rcpp::NumericVector stress, rsq;
  for (const auto& f : v) {
    matrix.push_back(f.matrix);
    row.push_back(f.row);
    stress.push_back(static_cast<double>(f.stress));
    rsq.push_back(static_cast<double>(f.rsq));
  }
  return Rcpp::List::create(Rcpp::_["matrix"] = matrix, Rcpp::_["row"] = row, Rcpp::_["stress"] = stress,
                                 Rcpp::_["rsq"] = rsq);
}

// The iteration history as parallel vectors, one entry per step. A step without an improvement
// gets NA so that the three vectors keep the same length.
Rcpp::List history(const std::vector<korvex::IterationStep>& v) {
  Rcpp::IntegerVector iteration;
  Rcpp::NumericVector sstress, improvement;
  for (const auto& s : v) {
    iteration.push_back(s.iteration);
    sstress.push_back(static_cast<double>(s.sstress));
    improvement.push_back(s.improvement ? static_cast<double>(*s.improvement) : NA_REAL);
  }
  return Rcpp::List::create(Rcpp::_["iteration"] = iteration, Rcpp::_["sstress"] = sstress,
                                 Rcpp::_["improvement"] = improvement);
}

// The sweeps of a generalized subject: the largest coefficient change,
// SSTRESS and its decrease.
Rcpp::List sweeps(const korvex::GeneralizedSubject& g) {
  Rcpp::IntegerVector sweep;
  Rcpp::NumericVector change, sstress, improvement;
  for (std::size_t k = 0; k < g.history.size(); ++k) {
    sweep.push_back(g.history[k].iteration);
    // The changes are stored apart from the history and may be fewer. With three history steps and
    // two changes, the third sweep gets NA rather than a read past the end.
    change.push_back(k < g.change.size() ? static_cast<double>(g.change[k]) : NA_REAL);
    sstress.push_back(static_cast<double>(g.history[k].sstress));
    // A sweep without an improvement is reported as 0, unlike history(), which reports NA for the
    // same state.
    improvement.push_back(static_cast<double>(g.history[k].improvement.value_or(0.0f)));
  }
  return Rcpp::List::create(Rcpp::_["sweep"] = sweep, Rcpp::_["change"] = change, Rcpp::_["sstress"] = sstress,
                                 Rcpp::_["improvement"] = improvement);
}

// Gathers one subject's results. Parts the library left empty still appear under their names, as 0
// x 0 matrices or zero-length vectors, so the list has the same names for every subject.
Rcpp::List generalized(const korvex::GeneralizedSubject& g) {
  return Rcpp::List::create(Rcpp::_["subject"] = g.subject, Rcpp::_["initial_directions"] = table(g.initialDirections),
                            Rcpp::_["initial_sstress"] = static_cast<double>(g.initialSstress),
                            Rcpp::_["history"] = sweeps(g),
                            Rcpp::_["stress"] = static_cast<double>(g.stress), Rcpp::_["rsq"] = static_cast<double>(g.rsq),
                            Rcpp::_["weight_matrix"] = table(g.weightMatrix),
                            Rcpp::_["principal_directions"] = table(g.principalDirections),
                            Rcpp::_["personal_space"] = table(g.personalSpace),
                            Rcpp::_["oblique_correlations"] = table(g.correlations),
                            Rcpp::_["oblique_weights"] = reals(g.obliqueWeights),
                            Rcpp::_["oblique_space"] = table(g.obliqueSpace));
}

// Cells of the data vector (see korvex/results.h for their order) as one
// R object per matrix: the strict lower triangle in the order of a dist
// object for symmetric data, else a column-major matrix (NROW x NCOL of the
// row stimuli against the column stimuli for rectangular data). Missing
// cells are NA.
Rcpp::List cellsOf(const std::vector<float>& v, const korvex::ProblemResults& p) {
  Rcpp::List out;
  const std::size_t ncell = static_cast<std::size_t>(p.NCELL), n = static_cast<std::size_t>(p.N);
  // The vector must hold NCELL cells for each of the NS matrices, with a missing flag for each
  // cell. If either length is off, for example because a vector was left empty, the result is an
  // empty list and nothing is indexed.
  if (v.size() != ncell * static_cast<std::size_t>(p.NS) || p.missing.size() != v.size()) return out;
  // The index runs over the whole data vector and not within one matrix, because the missing flags
  // are laid out in parallel with it. That is why the calls below add base.
  const auto value = [&](std::size_t at) { return p.missing[at] ? NA_REAL : static_cast<double>(v[at]); };
  for (std::size_t k = 0; k < static_cast<std::size_t>(p.NS); ++k) {
    const std::size_t base = k * ncell;
    // The source walks the lower triangle row by row, but a dist runs column by column, so the
    // target index has to be computed. With n = 4, cell (3,0) is source cell 3 and goes to 4 * 0 -
    // 0 + 3 - 0 - 1 = 2, while cell (2,1) is source cell 2 and goes to 4 - 1 + 2 - 1 - 1 = 3.
    // NCELL must equal n * (n - 1) / 2 here. The vector carries no Size or class attribute.
    if (p.NSIM <= 1) {
      Rcpp::NumericVector d(static_cast<R_xlen_t>(ncell));
      std::size_t c = 0;
      for (std::size_t i = 1; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) d[static_cast<R_xlen_t>(n * j - j * (j + 1) / 2 + i - j - 1)] = value(base + c++);
      out.push_back(d);
    } else {
      // Rectangular data (NSIM of 4 or more) lie inside a full N x N square in which the column
      // stimuli come first, so the row stimuli start at row NCOL. With NCOL = 3 and N = 5, row 1
      // and column 2 are read from (3 + 1) * 5 + 2 = 22 past base. For the other values the whole
      // square is taken and first is 0.
      const int rows = p.NSIM >= 4 ? p.NROW : p.N, cols = p.NSIM >= 4 ? p.NCOL : p.N, first = p.NSIM >= 4 ? p.NCOL : 0;
      Rcpp::NumericMatrix m(rows, cols);
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m(i, j) = value(base + static_cast<std::size_t>(first + i) * n + static_cast<std::size_t>(j));
      out.push_back(m);
    }
  }
  return out;
}

// Builds the list for one solution in stages, so names appear only when there is something behind
// them and the R side can test for their presence. It needs the problem as well because the
// disparities and distances are laid out by the problem's counts.
Rcpp::List solution(const korvex::SolutionResults& s, const korvex::ProblemResults& p) {
  Rcpp::List e = Rcpp::List::create(Rcpp::_["dimensions"] = s.dimensions, Rcpp::_["history"] = history(s.history),
                                    Rcpp::_["stop"] = Rcpp::List::create(Rcpp::_["code"] = s.stopCode, Rcpp::_["text"] = s.stopText));
  if (s.finalSstress) e["sstress"] = static_cast<double>(*s.finalSstress);
  // An abandoned solution, or one without overall fit figures, ends here with its dimensions,
  // history, stop reason and perhaps SSTRESS. The test must come before the next statement, which
  // dereferences overall.
  if (s.stopCode == "abandoned" || !s.overall) return e;
  e["fit"] = Rcpp::List::create(Rcpp::_["stress"] = static_cast<double>(s.overall->stress),
                                Rcpp::_["rsq"] = static_cast<double>(s.overall->rsq), Rcpp::_["matrices"] = partitions(s.matrices),
                                Rcpp::_["rows"] = partitions(s.rows), Rcpp::_["row_averages"] = partitions(s.rowAverages));
  e["configuration"] = table(s.configuration);
  // From here an empty container means that the model has no such part, and its name is left out
  // instead of being set to an empty matrix.
  if (!s.stressPerPoint.empty()) e["stress_per_point"] = reals(s.stressPerPoint);
  if (!s.stressPerPointBySubject.empty()) e["stress_per_point_by_subject"] = table(s.stressPerPointBySubject);
  if (!s.subjectWeights.empty())
    e["subject_weights"] = Rcpp::List::create(Rcpp::_["weights"] = table(s.subjectWeights), Rcpp::_["weirdness"] = reals(s.weirdness),
                                              Rcpp::_["rms"] = reals(s.rmsWeights), Rcpp::_["flattened"] = table(s.flattenedWeights));
  if (!s.stimulusWeights.empty()) e["stimulus_weights"] = table(s.stimulusWeights);
  if (!s.generalized.empty()) {
    Rcpp::List g;
    for (const auto& x : s.generalized) g.push_back(generalized(x));
    e["generalized"] = g;
  }
  // Both go through the same function as the observations in problemResults, so data, disparity
  // and distance line up cell by cell and have NA in the same places.
  e["disparity"] = cellsOf(s.disparities, p);
  e["distance"] = cellsOf(s.distances, p);
  return e;
}

// Assembles the top-level results: the warnings as two parallel vectors (text and dimensions), the
// counts as a named integer vector, the observed data, and the solutions in the library's order.
Rcpp::List problemResults(const korvex::ProblemResults& p) {
  Rcpp::CharacterVector warnings;
  Rcpp::IntegerVector warningDimensions;
  for (const auto& w : p.warnings) {
    warnings.push_back(w.text);
    warningDimensions.push_back(w.dimensions);
  }
  Rcpp::List solutions;
  for (const auto& s : p.solutions) solutions.push_back(solution(s, p));
  return Rcpp::List::create(
      Rcpp::_["title"] = p.title, Rcpp::_["warnings"] = warnings, Rcpp::_["warning_dimensions"] = warningDimensions,
      Rcpp::_["counts"] = Rcpp::IntegerVector::create(Rcpp::_["N"] = p.N, Rcpp::_["NROW"] = p.NROW, Rcpp::_["NCOL"] = p.NCOL,
                                                      Rcpp::_["NS"] = p.NS, Rcpp::_["NSIM"] = p.NSIM, Rcpp::_["NCELL"] = p.NCELL),
      Rcpp::_["data"] = cellsOf(p.observations, p), Rcpp::_["solutions"] = solutions);
}

}  // namespace

// Fits the problem in-process. A bad argument or a fatal error of the
// analysis becomes an R error carrying the program's message.
// [[Rcpp::export(.korvex_fit)]]
Rcpp::List korvex_fit(Rcpp::List matrices, Rcpp::List params) {
  // This stands outside the try block on purpose of scope: a bad parameter throws an Rcpp
  // exception, which the wrapper generated for an exported function turns into an R error by
  // itself.
  const korvex::Problem p = problemOf(matrices, params);
  korvex::Options options;
  try {
    const korvex::Analysis a = korvex::fit(p, options);
    // The analysis is a local object, so its results are copied into R objects before it goes out
    // of scope; nothing in the returned list points into it.
    return Rcpp::List::create(Rcpp::_["report"] = a.report, Rcpp::_["screen"] = a.screen,
                              Rcpp::_["problem"] = problemResults(a.problem()));
  } catch (const korvex::AnalysisError& e) {
    Rcpp::stop(std::string(e.what()));
  } catch (const korvex::Error& e) {
    Rcpp::stop(std::string(e.what()));
  }
}

// The input deck that holds the same problem: the command line gives the
// same results from it, bit for bit.
// [[Rcpp::export(.korvex_deck)]]
std::string korvex_deck_text(Rcpp::List matrices, Rcpp::List params) {
  // Problem building is inside the try block here, so a korvex::Error from either step is
  // converted. The exceptions thrown by Rcpp::stop aren't of that type and pass through to the
  // export wrapper.
  try {
    return korvex::deckOf(problemOf(matrices, params));
  } catch (const korvex::Error& e) {
    Rcpp::stop(std::string(e.what()));
  }
}

// [[Rcpp::export(.korvex_version)]]
std::string korvex_version() { return korvex::version(); }

// ---------------------------------------------------------------------------
// The stability analyses of a problem, run by the library in its threads.
// Each takes the problem as korvex_fit does, the dimensionality analysed,
// and the master seed (a whole number R holds exactly) and thread count.
// ---------------------------------------------------------------------------
namespace {

namespace st = korvex::stability;

// Packs the arguments shared by the stability analyses. The level has a default because just the
// bootstrap takes one from R; the others leave it at 0.95.
st::Settings settingsOf(int dimensions, int replicates, double seed, int threads, double level = 0.95) {
  st::Settings s;
  s.dimensions = dimensions;
  s.replicates = replicates;
  // R has no 64-bit integer type, so the seed arrives as a double, which is exact for whole
  // numbers up to 2^53. It must not be negative, since converting a negative whole number to an
  // unsigned type from floating point is undefined, and a fraction would be cut off.
  s.seed = static_cast<std::uint64_t>(seed);
  s.threads = threads;
  s.level = level;
  return s;
}

// Runs f; the library's errors become R errors carrying its message.
template <typename F>
auto guarded(F&& f) {
  // The return type is deduced from f. Rcpp::stop doesn't return, so the catch branch needs no
  // value. Callers build the problem first and pass a lambda that reads it, which keeps R objects
  // out of the library's threads; R's API may be used from the main thread only.
  try {
    return f();
  } catch (const korvex::Error& e) {
    Rcpp::stop(std::string(e.what()));
  }
}

// The figures of a failed fit carry no meaning, so they are replaced by NA before R can average
// them in.
double figureOr(bool ok, float v) { return ok ? static_cast<double>(v) : NA_REAL; }

Rcpp::List observedOf(st::FitFigures f) {
  return Rcpp::List::create(Rcpp::_["sstress"] = static_cast<double>(f.sstress),
                            Rcpp::_["stress"] = static_cast<double>(f.stress));
}

// The replicates' figures, NA where a fit failed, and the failures' messages.
template <typename R>
Rcpp::List figuresOf(const std::vector<R>& reps) {
  // Four vectors of equal length, with the position giving the replicate. Failed replicates keep
  // their place, so the entries match the first dimension of the arrays made by cubeOf. R can be
  // any type with ok, error and fit members, which lets the four analyses share this function.
  Rcpp::NumericVector sstress, stress;
  Rcpp::LogicalVector ok;
  Rcpp::CharacterVector errors;
  for (const auto& r : reps) {
    ok.push_back(r.ok);
    sstress.push_back(figureOr(r.ok, r.fit.sstress));
    stress.push_back(figureOr(r.ok, r.fit.stress));
    errors.push_back(r.error);
  }
  return Rcpp::List::create(Rcpp::_["ok"] = ok, Rcpp::_["sstress"] = sstress, Rcpp::_["stress"] = stress,
                            Rcpp::_["errors"] = errors);
}

Rcpp::List distributionOf(const st::Distribution& d) {
  return Rcpp::List::create(Rcpp::_["probabilities"] = d.probabilities, Rcpp::_["quantiles"] = d.quantiles,
                            Rcpp::_["mean"] = d.mean, Rcpp::_["sd"] = d.sd, Rcpp::_["percentile"] = d.percentile);
}

// Tables of one shape as an R array: tables x rows x columns, NA for a
// missing table (a failed replicate) and for NaN cells.
Rcpp::NumericVector cubeOf(const std::vector<const Table*>& tables, int rows, int cols) {
  const int n = static_cast<int>(tables.size());
  // The array starts out as all NA, so a null table, or the rows that a short table lacks, need no
  // handling of their own. The first factor is widened so that the product isn't computed in int.
  Rcpp::NumericVector a(static_cast<R_xlen_t>(n) * rows * cols, NA_REAL);
  for (int r = 0; r < n; ++r)
    if (tables[static_cast<std::size_t>(r)])
      for (int i = 0; i < rows && i < static_cast<int>(tables[static_cast<std::size_t>(r)]->size()); ++i)
        for (int k = 0; k < cols; ++k) {
          // Rows beyond a table's end are skipped by the loop condition, but columns aren't
          // checked: each row present must have at least cols values.
          const float v = (*tables[static_cast<std::size_t>(r)])[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
          // In R's array order the first index varies fastest. With n = 10 tables of 5 rows, table
          // 2, row 3, column 1 goes to 2 + 10 * (3 + 5 * 1) = 82, counting from zero.
          a[r + static_cast<R_xlen_t>(n) * (i + static_cast<R_xlen_t>(rows) * k)] = std::isnan(v) ? NA_REAL : static_cast<double>(v);
        }
  // Setting dim turns the flat vector into an array; the product of the three numbers must equal
  // its length, or R refuses the attribute.
  a.attr("dim") = Rcpp::IntegerVector::create(n, rows, cols);
  return a;
}

Rcpp::NumericMatrix doubles(const std::vector<std::vector<double>>& t) {
  const int rows = static_cast<int>(t.size()), cols = rows == 0 ? 0 : static_cast<int>(t.front().size());
  Rcpp::NumericMatrix m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = t[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  return m;
}

// Reshapes a bootstrap result for R: pointers to the replicates' tables are collected for cubeOf,
// and the covariances and ellipses are unpacked by hand. The subjects argument sets the width of
// the drawn matrix and the rows of the weight array.
Rcpp::List bootstrapOf(const st::BootstrapResult& b, int subjects) {
  const int n = static_cast<int>(b.solution.size()), dims = n == 0 ? 0 : static_cast<int>(b.solution.front().size());
  // These hold pointers into b.replicates and own nothing. That works because b outlives them and
  // cubeOf copies the cells.
  std::vector<const Table*> x, w;
  bool weighted = false;
  Rcpp::IntegerMatrix drawn(static_cast<int>(b.replicates.size()), subjects);
  // A new Rcpp integer matrix is filled with zeros, which could be mistaken for data, so it is set
  // to NA first. Replicates that list fewer subjects than there are columns, or none, keep NA in
  // the rest.
  std::fill(drawn.begin(), drawn.end(), NA_INTEGER);
  for (std::size_t r = 0; r < b.replicates.size(); ++r) {
    const auto& rep = b.replicates[r];
    x.push_back(rep.ok ? &rep.configuration : nullptr);
    // A null is pushed also for a successful fit without weights, so that w stays aligned with the
    // replicates. The weighted flag records whether at least one table exists and so whether the
    // array is worth returning.
    w.push_back(rep.ok && !rep.subjectWeights.empty() ? &rep.subjectWeights : nullptr);
    weighted = weighted || w.back() != nullptr;
    // The library counts subjects from 0 and R from 1, hence the added 1: a drawn subject 0 is
    // shown as 1.
    for (std::size_t j = 0; j < rep.subjects.size() && j < static_cast<std::size_t>(subjects); ++j)
      drawn(static_cast<int>(r), static_cast<int>(j)) = rep.subjects[j] + 1;
  }
  // One dims x dims covariance matrix per stimulus, stored as stimuli x dimensions x dimensions
  // with the stimulus varying fastest, the same index order as in cubeOf.
  Rcpp::NumericVector cov(static_cast<R_xlen_t>(n) * dims * dims);
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < dims; ++a)
      for (int k = 0; k < dims; ++k)
        cov[i + static_cast<R_xlen_t>(n) * (a + static_cast<R_xlen_t>(dims) * k)] =
            b.covariances[static_cast<std::size_t>(i)][static_cast<std::size_t>(a)][static_cast<std::size_t>(k)];
  cov.attr("dim") = Rcpp::IntegerVector::create(n, dims, dims);
  Rcpp::IntegerVector stimulus, dimA, dimB;
  Rcpp::NumericVector centreA, centreB, major, minor, angle;
  // One entry per ellipse in each vector. The stimulus and the two dimensions are shifted to R's
  // counting from 1; the centre, axes and angle are passed on unchanged.
  for (const auto& e : b.ellipses) {
    stimulus.push_back(e.stimulus + 1);
    dimA.push_back(e.dimensionA + 1);
    dimB.push_back(e.dimensionB + 1);
    centreA.push_back(e.centreA);
    centreB.push_back(e.centreB);
    major.push_back(e.major);
    minor.push_back(e.minor);
    angle.push_back(e.angle);
  }
  Rcpp::List out = Rcpp::List::create(
      Rcpp::_["observed"] = observedOf(b.observed), Rcpp::_["used"] = b.used, Rcpp::_["level"] = b.level,
      Rcpp::_["stability"] = b.stability, Rcpp::_["mean"] = table(b.mean), Rcpp::_["sd"] = table(b.sd),
      Rcpp::_["covariances"] = cov,
      Rcpp::_["ellipses"] = Rcpp::List::create(Rcpp::_["stimulus"] = stimulus, Rcpp::_["dim_a"] = dimA,
                                               Rcpp::_["dim_b"] = dimB, Rcpp::_["centre_a"] = centreA,
                                               Rcpp::_["centre_b"] = centreB, Rcpp::_["major"] = major,
                                               Rcpp::_["minor"] = minor, Rcpp::_["angle"] = angle),
      Rcpp::_["coordinates"] = cubeOf(x, n, dims), Rcpp::_["replicates"] = figuresOf(b.replicates),
      Rcpp::_["subjects"] = drawn);
  // Added after creation so that the name is absent when no replicate has weights, as with the
  // interval matrices below.
  if (weighted) out["subject_weights"] = cubeOf(w, subjects, dims);
  if (!b.weightIntervals.empty()) {
    // The row count comes from the intervals themselves and not from the subjects argument, so the
    // two matrices match what the library returned; each row must have dims intervals.
    const int ns = static_cast<int>(b.weightIntervals.size());
    Rcpp::NumericMatrix lower(ns, dims), upper(ns, dims);
    for (int s = 0; s < ns; ++s)
      for (int k = 0; k < dims; ++k) {
        lower(s, k) = b.weightIntervals[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)].lower;
        upper(s, k) = b.weightIntervals[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)].upper;
      }
    out["weight_lower"] = lower;
    out["weight_upper"] = upper;
  }
  return out;
}

}  // namespace

// The permutation test: replicates whose data are permuted within each
// matrix (rectangular data: within rows).
// [[Rcpp::export(.korvex_permtest)]]
Rcpp::List korvex_permtest(Rcpp::List matrices, Rcpp::List params, int dimensions, int replicates, double seed,
                           int threads) {
  const korvex::Problem p = problemOf(matrices, params);
  // The level isn't passed and keeps its default. The observed figures, the count of replicates
  // used and the p-value are all taken from the library's result, and nothing is recomputed here.
  const st::PermutationResult t =
      guarded([&] { return st::permutationTest(p, settingsOf(dimensions, replicates, seed, threads)); });
  return Rcpp::List::create(Rcpp::_["observed"] = observedOf(t.observed), Rcpp::_["used"] = t.used,
                            Rcpp::_["p_value"] = t.pValue, Rcpp::_["replicates"] = figuresOf(t.replicates));
}

// Random-data norms: kind "permuted" (within the partitions of the
// problem's conditionality) or "uniform".
// [[Rcpp::export(.korvex_randomnorms)]]
Rcpp::List korvex_randomnorms(Rcpp::List matrices, Rcpp::List params, int dimensions, std::string kind, int replicates,
                              double seed, int threads) {
  const korvex::Problem p = problemOf(matrices, params);
  // Unlike the parameters that go through choice, an unknown kind raises no error: whatever isn't
  // "uniform" selects permutation.
  const st::RandomData k = kind == "uniform" ? st::RandomData::Uniform : st::RandomData::PermutedWithinPartitions;
  const st::NormsResult n =
      guarded([&] { return st::randomNorms(p, k, settingsOf(dimensions, replicates, seed, threads)); });
  return Rcpp::List::create(Rcpp::_["observed"] = observedOf(n.observed), Rcpp::_["used"] = n.used,
                            Rcpp::_["sstress"] = distributionOf(n.sstress), Rcpp::_["stress"] = distributionOf(n.stress),
                            Rcpp::_["replicates"] = figuresOf(n.replicates));
}

// The bootstrap over subjects (samples NULL), or of the caller's samples:
// a list with one list of matrices per replicate.
// [[Rcpp::export(.korvex_bootstrap)]]
Rcpp::List korvex_bootstrap(Rcpp::List matrices, Rcpp::List params, int dimensions, int replicates, double level,
                            double seed, int threads, Rcpp::Nullable<Rcpp::List> samples) {
  const korvex::Problem p = problemOf(matrices, params);
  const st::Settings s = settingsOf(dimensions, replicates, seed, threads, level);
  // Stays empty when samples is NULL; the call below then picks the overload that doesn't take it.
  std::vector<std::vector<korvex::Matrix>> given;
  if (samples.isNotNull()) {
    const Rcpp::List all(samples.get());
    for (R_xlen_t r = 0; r < all.size(); ++r) {
      const auto sample = Rcpp::as<Rcpp::List>(all[r]);
      // The entry is added before it is filled, so position r belongs to replicate r even if its
      // list has no matrices.
      given.emplace_back();
      // The NumericMatrix conversion accepts matrices only, so a dist object inside a sample
      // raises an error here, although matrixOf itself could read one.
      for (R_xlen_t k = 0; k < sample.size(); ++k) given.back().push_back(matrixOf(Rcpp::NumericMatrix(sample[k])));
    }
  }
  const st::BootstrapResult b =
      guarded([&] { return samples.isNotNull() ? st::bootstrap(p, given, s) : st::bootstrap(p, s); });
  // The problem's own matrix count is passed as the number of subjects, whatever the size of the
  // caller's samples.
  return bootstrapOf(b, static_cast<int>(p.matrices.size()));
}

// The raw rows (1-based) each bootstrap replicate draws with replacement,
// from its own generator, as the subject bootstrap draws subjects: with
// several data sets (rows[s] rows each), one generator per replicate draws
// each set's rows in turn; row r of the result holds set 1's draw, then set
// 2's, each counted within its set.
// [[Rcpp::export(.korvex_resampled_rows)]]
Rcpp::IntegerMatrix korvex_resampled_rows(Rcpp::IntegerVector rows, double seed, int replicates) {
  // The result has one column per drawn row over all sets. With rows = (3, 2) there are 5 columns:
  // the first three hold numbers from 1 to 3 and the last two numbers from 1 to 2.
  int total = 0;
  for (const int n : rows) total += n;
  Rcpp::IntegerMatrix out(replicates, total);
  for (int r = 0; r < replicates; ++r) {
    // The generator is made anew from the master seed and r, so a replicate's draws don't depend
    // on how many replicates are asked for. It is shared by the sets within a replicate, so the
    // order of the sets affects the draws.
    std::mt19937_64 generator(st::replicateSeed(static_cast<std::uint64_t>(seed), r));
    // Runs on across the sets, which places each set's draw right after the previous one.
    int at = 0;
    for (const int n : rows)
      for (const int i : st::resampledSubjects(n, generator)) out(r, at++) = i + 1;
  }
  return out;
}

// The jackknife, leaving out each stimulus or each subject.
// [[Rcpp::export(.korvex_jackknife)]]
Rcpp::List korvex_jackknife(Rcpp::List matrices, Rcpp::List params, int dimensions, std::string leave_out, int threads) {
  const korvex::Problem p = problemOf(matrices, params);
  // As with the norms, there is no error for an unknown word: whatever isn't "subject" leaves out
  // stimuli.
  const st::LeaveOut which = leave_out == "subject" ? st::LeaveOut::Subject : st::LeaveOut::Stimulus;
  // The R function takes no replicate count or seed for the jackknife, so settingsOf is given 1
  // and 0 to fill those arguments.
  const st::JackknifeResult j = guarded([&] { return st::jackknife(p, which, settingsOf(dimensions, 1, 0, threads)); });
  std::vector<const Table*> x;
  // The jackknife keeps its flags, messages and fits in separate vectors, so they are repacked as
  // FitReplicate values for figuresOf. The vectors share one index, the item left out, and the
  // pointers in x point into j, which lives until the return.
  std::vector<st::FitReplicate> figures;
  for (std::size_t i = 0; i < j.configurations.size(); ++i) {
    x.push_back(j.ok[i] ? &j.configurations[i] : nullptr);
    figures.push_back({static_cast<int>(i), j.ok[i], j.errors[i], j.fits[i]});
  }
  // The full solution sets the shape of the coordinates array, so the configurations are laid out
  // on its rows and columns; a failed one appears as a slice of NA.
  const int n = static_cast<int>(j.solution.size()), dims = n == 0 ? 0 : static_cast<int>(j.solution.front().size());
  return Rcpp::List::create(Rcpp::_["observed"] = observedOf(j.observed), Rcpp::_["used"] = j.used,
                            Rcpp::_["stability"] = j.stability, Rcpp::_["cross_validity"] = j.crossValidity,
                            Rcpp::_["dispersion"] = j.dispersion, Rcpp::_["solution"] = table(j.solution),
                            Rcpp::_["centroid"] = table(j.centroid), Rcpp::_["coordinates"] = cubeOf(x, n, dims),
                            Rcpp::_["replicates"] = figuresOf(figures));
}
