// The jackknife of a configuration: leave one stimulus (or subject) out,
// align the leave-one-out configurations to their centroid, and measure
// their stability, their cross-validity against the solution and their
// dispersion (de Leeuw and Meulman's jackknife for MDS).
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "stability/replicates.h"

namespace korvex::stability {

namespace {

// Erases one element in place and shifts the later ones down by one; `at` has to be a valid index,
// since erasing at or past the end is undefined.
template <typename T>
void eraseAt(std::vector<T>& v, std::size_t at) {
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(at));
}

// Works on an optional start: an absent one stays absent, and a table with too few rows for the
// index is left as it was instead of being erased past its end.
void dropRow(std::optional<Start>& start, std::size_t row) {
  if (!start) return;
  for (Table& t : start->tables)
    if (row < t.size()) eraseAt(t, row);
}

// A negative row or column means that nothing is removed on that side. A 4 x 3 matrix without row
// 2 and with col = -1 gives 3 x 3, and the nine values are pushed row by row, the order in which
// the cells are indexed.
Matrix withoutRowColumn(const Matrix& m, int row, int col) {
  Matrix out{m.rows - (row >= 0 ? 1 : 0), m.cols - (col >= 0 ? 1 : 0), {}};
  out.values.reserve(static_cast<std::size_t>(out.rows) * static_cast<std::size_t>(out.cols));
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.cols; ++j)
      if (i != row && j != col) out.values.push_back(m(i, j));
  return out;
}

// A rectangular matrix has its columns and its rows as points, so 10 rows by 4 columns make 14;
// the other shapes have one point per row. The first matrix speaks for the rest, and front() needs
// the list not to be empty.
int pointsOf(const Problem& p) {
  const Matrix& m = p.matrices.front();
  return p.shape == Shape::Rectangular ? m.rows + m.cols : m.rows;
}

// The solution without `point` as the replicate's start.
void startFrom(Problem& p, const Table& solution, int point, int columns, bool rectangular) {
  Table rest = solution;
  if (point >= 0) eraseAt(rest, static_cast<std::size_t>(point));
  if (!rectangular) {
    p.configuration = Start{{rest}, StartUse::Start};
    return;
  }
  // The solution lists the column points first and the row points after them. With 4 columns,
  // leaving out point 2 keeps 3 column points, while leaving out point 6 or passing -1 keeps all
  // 4; the split has to follow this count or row points would land in the column start.
  const int keptColumns = columns - (point >= 0 && point < columns ? 1 : 0);
  p.columnConfiguration = Start{{Table(rest.begin(), rest.begin() + keptColumns)}, StartUse::Start};
  p.configuration = Start{{Table(rest.begin() + keptColumns, rest.end())}, StartUse::Start};
}

using Rows = std::vector<std::vector<double>>;

// The rows of a configuration that a leave-one-out replicate holds.
Table rowsHeld(const Table& X, int missing) {
  Table t;
  for (std::size_t i = 0; i < X.size(); ++i)
    if (static_cast<int>(i) != missing) t.push_back(X[i]);
  return t;
}

}  // namespace

// Works on a copy, so the caller's problem stays whole for the other replicates. In the
// rectangular shape points count through the columns first: with 4 columns, point 1 removes column
// 1 and point 5 removes row 1. The start tables lose the matching row, so that they still fit the
// smaller matrices.
Problem withoutStimulus(const Problem& problem, int point) {
  if (problem.matrices.empty()) throw Error("korvex: the problem has no matrix");
  const int n = pointsOf(problem);
  if (point < 0 || point >= n) throw Error("korvex: stimulus " + std::to_string(point) + " is not a point of the problem");
  Problem p = problem;
  const bool rectangular = problem.shape == Shape::Rectangular;
  const int cols = problem.matrices.front().cols;
  for (Matrix& m : p.matrices) {
    if (!rectangular) m = withoutRowColumn(m, point, point);
    else if (point < cols) m = withoutRowColumn(m, -1, point);
    else m = withoutRowColumn(m, point - cols, -1);
  }
  if (!rectangular) {
    dropRow(p.configuration, static_cast<std::size_t>(point));
  } else if (point < cols) {
    dropRow(p.columnConfiguration, static_cast<std::size_t>(point));
  } else {
    dropRow(p.configuration, static_cast<std::size_t>(point - cols));
  }
  // Stimulus weights are dropped by the overall point number, without the split into columns and
  // rows used above.
  dropRow(p.stimulusWeights, static_cast<std::size_t>(point));
  return p;
}

Problem withoutSubject(const Problem& problem, int subject) {
  if (subject < 0 || subject >= static_cast<int>(problem.matrices.size()))
    throw Error("korvex: subject " + std::to_string(subject) + " is not a matrix of the problem");
  Problem p = problem;
  eraseAt(p.matrices, static_cast<std::size_t>(subject));
  // The subject's row of weights goes with its matrix; otherwise the later rows would belong to
  // the wrong subjects.
  dropRow(p.subjectWeights, static_cast<std::size_t>(subject));
  return p;
}

namespace {

// There is one replicate per point of the solution or one per matrix. Two matrices are the least
// for subjects, because with one the replicate would have no data left.
int replicatesOf(const Problem& problem, LeaveOut leaveOut, const Table& X) {
  if (leaveOut == LeaveOut::Stimulus) return static_cast<int>(X.size());
  if (problem.matrices.size() < 2) throw Error("korvex: leaving a subject out needs at least 2 matrices");
  return static_cast<int>(problem.matrices.size());
}

}  // namespace

// Computes the block of replicates first ... first + count - 1, so a long run can be split into
// blocks and the pieces joined before summarizeJackknife. Each task writes its own slot of `out`,
// which is sized beforehand, so the threads need no lock. A fit that fails leaves ok false and its
// message in the replicate, and the others go on.
std::vector<JackknifeReplicate> jackknifeReplicates(const Problem& problem, LeaveOut leaveOut,
                                                    const SolutionResults& solution, int first, int count,
                                                    const Settings& settings) {
  checkSettings(settings);
  const Table& X = solution.configuration;
  if (X.empty()) throw Error("korvex: the solution has no configuration to align to");
  const int total = replicatesOf(problem, leaveOut, X);
  if (first < 0 || count < 0 || first + count > total)
    throw Error("korvex: the jackknife has replicates 0 ... " + std::to_string(total - 1) + " only");
  const std::size_t n = X.size(), p = X.front().size();
  const bool byStimulus = leaveOut == LeaveOut::Stimulus;
  const bool rectangular = problem.shape == Shape::Rectangular;
  const int columns = problem.matrices.front().cols;
  std::vector<JackknifeReplicate> out(static_cast<std::size_t>(count));
  runTasks(count, settings.threads, [&](int t) {
    JackknifeReplicate& r = out[static_cast<std::size_t>(t)];
    const int i = first + t;
    r.index = i;
    // The dimensionality is fixed to that of the solution, since the replicates are later compared
    // with it column by column.
    Problem q = replicateProblem(byStimulus ? withoutStimulus(problem, i) : withoutSubject(problem, i),
                                 static_cast<int>(p));
    // A start given with the problem takes precedence; without one the replicate starts from the
    // solution, less the point it leaves out.
    if (!problem.configuration && !problem.columnConfiguration)
      startFrom(q, X, byStimulus ? i : -1, columns, rectangular);
    ReplicateFit f = fitReplicate(q);
    r.error = std::move(f.error);
    if (!f.ok) return;
    Table full = f.solution.configuration;
    // A row of NaN takes the place of the omitted stimulus, so row r means the same point in every
    // successful replicate. Code that reads these tables has to skip that row, as the alignment
    // does.
    if (byStimulus) full.insert(full.begin() + i, std::vector<float>(p, std::numeric_limits<float>::quiet_NaN()));
    if (full.size() != n) {
      r.error = "korvex: the replicate has other points than the solution";
      return;
    }
    r.ok = true;
    r.fit = fitFigures(f.solution);
    r.configuration = std::move(full);
  });
  return out;
}

JackknifeResult jackknife(const Problem& problem, LeaveOut leaveOut, const Settings& settings) {
  const Observed o = observe(problem, settings);
  const int count = replicatesOf(problem, leaveOut, o.solution().configuration);
  return summarizeJackknife(problem, leaveOut, o.solution(),
                            jackknifeReplicates(problem, leaveOut, o.solution(), 0, count, settings));
}

// Takes the replicates in whatever order they come and aligns them by turns to a common centroid,
// which starts as the solution itself. The figures are then sums of squares over the rows that the
// successful replicates hold.
JackknifeResult summarizeJackknife(const Problem& problem, LeaveOut leaveOut, const SolutionResults& solution,
                                   std::vector<JackknifeReplicate> replicates) {
  const Table& X = solution.configuration;
  if (X.empty()) throw Error("korvex: the solution has no configuration to align to");
  const std::size_t n = X.size(), p = X.front().size();
  const bool byStimulus = leaveOut == LeaveOut::Stimulus;
  const int count = replicatesOf(problem, leaveOut, X);
  // Sorts the replicates by index through pointers into `replicates`, which must not be resized
  // while they are in use. The loop refuses indices out of range and duplicates, so the size test
  // after it is enough to show that none is absent.
  std::vector<JackknifeReplicate*> at(static_cast<std::size_t>(count), nullptr);
  for (auto& r : replicates) {
    if (r.index < 0 || r.index >= count || at[static_cast<std::size_t>(r.index)])
      throw Error("korvex: the jackknife needs each of its " + std::to_string(count) + " replicates once");
    at[static_cast<std::size_t>(r.index)] = &r;
  }
  if (static_cast<int>(replicates.size()) != count)
    throw Error("korvex: the jackknife needs each of its " + std::to_string(count) + " replicates once");
  JackknifeResult j;
  j.observed = fitFigures(solution);
  j.leaveOut = leaveOut;
  j.solution = X;
  for (JackknifeReplicate* r : at) {
    j.configurations.push_back(std::move(r->configuration));
    j.ok.push_back(r->ok);
    j.errors.push_back(std::move(r->error));
    j.fits.push_back(r->fit);
  }
  const Freedom model = freedomOf(problem.model);
  // Rotation is widened to Similarity when a stimulus is left out, because the remaining points
  // need not have the centre and size that they have within the full solution. Other freedoms stay
  // as the model gives them.
  const Freedom freedom = byStimulus && model == Freedom::Rotation ? Freedom::Similarity : model;
  auto missingOf = [&](int i) { return byStimulus ? i : -1; };
  // Aligns every replicate to the centroid y (on the points it holds) and
  // gives the new centroid, the mean of the aligned rows.
  auto alignAll = [&](const Rows& y, std::vector<Table>& aligned) {
    Table target(n, std::vector<float>(p));
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t k = 0; k < p; ++k) target[r][k] = static_cast<float>(y[r][k]);
    Rows sum(n, std::vector<double>(p, 0.0));
    // Counts the replicates that hold each point: when stimuli are left out the rows have fewer
    // contributions than there are replicates, so a common divisor would be wrong.
    std::vector<int> held(n, 0);
    for (int i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (!j.ok[at]) continue;
      const int miss = missingOf(i);
      // The omitted row is taken out of both tables, which keeps its NaN out of the alignment and
      // keeps the rows paired.
      const Table a = align(rowsHeld(j.configurations[at], miss), rowsHeld(target, miss), freedom);
      Table& full = aligned[at];
      full = j.configurations[at];
      // Here r runs over all points and s over the shorter aligned table. With 4 points and point
      // 1 missing, aligned rows 0, 1, 2 go to rows 0, 2, 3, and row 1 keeps its NaN.
      for (std::size_t r = 0, s = 0; r < n; ++r) {
        if (static_cast<int>(r) == miss) continue;
        full[r] = a[s++];
        ++held[r];
        for (std::size_t k = 0; k < p; ++k) sum[r][k] += static_cast<double>(full[r][k]);
      }
    }
    // A point that no successful replicate holds keeps its old centroid row, which avoids a
    // division by zero.
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t k = 0; k < p; ++k) sum[r][k] = held[r] > 0 ? sum[r][k] / held[r] : y[r][k];
    return sum;
  };
  Rows y(n, std::vector<double>(p));
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t k = 0; k < p; ++k) y[r][k] = static_cast<double>(X[r][k]);
  // The solution's sum of squares per dimension, taken before y changes, is the size to which the
  // rescaling below returns.
  std::vector<double> columnSquares(p, 0.0);
  for (const auto& row : y)
    for (std::size_t k = 0; k < p; ++k) columnSquares[k] += row[k] * row[k];
  for (int i = 0; i < count; ++i) j.used += j.ok[static_cast<std::size_t>(i)] ? 1 : 0;
  std::vector<Table> aligned(static_cast<std::size_t>(count));
  if (j.used == 0) {
    j.stability = j.crossValidity = j.dispersion = std::numeric_limits<double>::quiet_NaN();
    j.centroid = X;
    return j;
  }
  for (int iteration = 0; iteration < 100; ++iteration) {
    Rows next = alignAll(y, aligned);
    // The weighted models leave each dimension's scale free: the centroid
    // keeps the solution's, so it cannot shrink from one pass to the next.
    if (freedom == Freedom::Dimensions)
      for (std::size_t k = 0; k < p; ++k) {
        double s = 0.0;
        for (const auto& row : next) s += row[k] * row[k];
        // A dimension that has collapsed to zero has no scale to restore and is left alone.
        if (s > 0.0)
          for (auto& row : next) row[k] *= std::sqrt(columnSquares[k] / s);
      }
    double change = 0.0, size = 0.0;
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t k = 0; k < p; ++k) {
        change += (next[r][k] - y[r][k]) * (next[r][k] - y[r][k]);
        size += next[r][k] * next[r][k];
      }
    y = std::move(next);
    // Both sums are squares, so the passes stop once the centroid moves by about one millionth of
    // its size; the loop bound ends a run that does not settle.
    if (change <= 1e-12 * size) break;
  }
  // The tables in `aligned` still fit the centroid before the last update. One more pass aligns
  // them to the current one and makes y the plain mean of exactly these tables, which the sums
  // below rely on.
  y = alignAll(y, aligned);
  double total = 0.0, spread = 0.0, offset = 0.0;
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (!j.ok[at]) continue;
    for (std::size_t r = 0; r < n; ++r) {
      if (static_cast<int>(r) == missingOf(i)) continue;
      for (std::size_t k = 0; k < p; ++k) {
        const double v = static_cast<double>(aligned[at][r][k]);
        total += v * v;
        spread += (v - y[r][k]) * (v - y[r][k]);
        // Added once per replicate holding the point, so the centroid's distance from the solution
        // has the same weighting as the other two sums.
        offset += (y[r][k] - static_cast<double>(X[r][k])) * (y[r][k] - static_cast<double>(X[r][k]));
      }
    }
  }
  // With total 100, spread 4 and offset 1 the figures are 0.96, 0.99 and 0.05. The dispersion
  // equals (spread + offset) / total, and because y is the mean of the aligned rows this is, up to
  // rounding, the squared distance of the replicates from the solution over their total.
  j.stability = 1.0 - spread / total;
  j.crossValidity = 1.0 - offset / total;
  j.dispersion = 2.0 - j.stability - j.crossValidity;
  j.centroid.assign(n, std::vector<float>(p));
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t k = 0; k < p; ++k) j.centroid[r][k] = static_cast<float>(y[r][k]);
  // Successful replicates are returned in their aligned form; failed ones have no aligned table
  // and keep what they came with.
  for (int i = 0; i < count; ++i)
    if (j.ok[static_cast<std::size_t>(i)]) j.configurations[static_cast<std::size_t>(i)] = aligned[static_cast<std::size_t>(i)];
  return j;
}

}  // namespace korvex::stability
