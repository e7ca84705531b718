// Random data of a problem's shape, and the norms and the permutation test
// made from their fits.
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "stability/replicates.h"

namespace korvex::stability {

namespace {

// A cell is addressed by its matrix and its row-major position in that matrix's values, so a
// partition can span several matrices.
struct Cell {
  std::size_t matrix, at;
};

// The present cells the fit uses, grouped as the kind shuffles them.
std::vector<std::vector<Cell>> partitionsOf(const Problem& p, RandomData kind) {
  // Rectangular data are split by row for every kind; other shapes are split by row when
  // partitions are asked for and the data are row conditional. Unconditional data that are not
  // rectangular form one part across the matrices, and what remains gets one part per matrix. Two
  // symmetric 3 x 3 matrices without gaps thus give one part of 6 cells or two parts of 3.
  const bool byRow = p.shape == Shape::Rectangular || (kind == RandomData::PermutedWithinPartitions &&
                                                       p.conditionality == Conditionality::Row);
  const bool whole = kind == RandomData::PermutedWithinPartitions && p.conditionality == Conditionality::Unconditional &&
                     p.shape != Shape::Rectangular;
  std::vector<std::vector<Cell>> parts;
  for (std::size_t k = 0; k < p.matrices.size(); ++k) {
    const Matrix& m = p.matrices[k];
    if (!whole || parts.empty()) parts.emplace_back();
    for (int i = 0; i < m.rows; ++i) {
      // A new part is opened when the current one has cells, so a row without usable cells does
      // not leave an empty part in the middle.
      if (byRow && !parts.back().empty()) parts.emplace_back();
      for (int j = 0; j < m.cols; ++j) {
        // Symmetric data count below the diagonal, so a pair is not entered twice; other square
        // data count off the diagonal, and rectangular data everywhere. Missing cells and those
        // under the cutoff are passed over, and so keep their place and value in the random
        // problem.
        const bool used = p.shape == Shape::Rectangular || (p.shape == Shape::Symmetric ? j < i : j != i);
        const float v = m(i, j);
        if (used && !std::isnan(v) && static_cast<double>(v) >= p.cutoff)
          parts.back().push_back({k, static_cast<std::size_t>(i) * static_cast<std::size_t>(m.cols) + j});
      }
    }
  }
  return parts;
}

}  // namespace

// Reads from `problem` and writes to the copy. The parts share no cell, so the order of writing
// does not matter, but the order of the parts fixes which draws go where and thereby the data that
// a seed produces.
Problem randomProblem(const Problem& problem, RandomData kind, std::mt19937_64& generator) {
  Problem p = problem;
  for (const auto& part : partitionsOf(problem, kind)) {
    std::vector<float> values;
    values.reserve(part.size());
    if (kind == RandomData::Uniform) {
      for (std::size_t c = 0; c < part.size(); ++c) values.push_back(static_cast<float>(uniformOpen(generator)));
    } else {
      for (const Cell& c : part) values.push_back(problem.matrices[c.matrix].values[c.at]);
      shuffle(values, generator);
    }
    for (std::size_t c = 0; c < part.size(); ++c) p.matrices[part[c].matrix].values[part[c].at] = values[c];
  }
  return p;
}

// The generator is seeded from the replicate's own index, not from the thread or the position in
// the block: replicate 7 gets the same data as t = 7 of a block from 0 and as t = 2 of a block
// from 5.
std::vector<FitReplicate> fitReplicates(const Problem& problem, RandomData kind, int first, int count,
                                        const Settings& settings) {
  checkSettings(settings);
  if (first < 0 || count < 0) throw Error("korvex: the replicates' first index and count must not be negative");
  const Problem base = replicateProblem(problem, dimensionsOf(problem, settings));
  std::vector<FitReplicate> out(static_cast<std::size_t>(count));
  runTasks(count, settings.threads, [&](int t) {
    FitReplicate& r = out[static_cast<std::size_t>(t)];
    r.index = first + t;
    std::mt19937_64 generator(replicateSeed(settings.seed, r.index));
    ReplicateFit f = fitReplicate(randomProblem(base, kind, generator));
    r.ok = f.ok;
    r.error = std::move(f.error);
    if (f.ok) r.fit = fitFigures(f.solution);
  });
  return out;
}

namespace {

// Leaves out failed replicates and figures that are NaN, since a NaN would break the sorting in
// distributionOf. The list can therefore be shorter than the number of successful fits.
std::vector<double> figures(const std::vector<FitReplicate>& replicates, float FitFigures::*which) {
  std::vector<double> v;
  for (const auto& r : replicates)
    if (r.ok && !std::isnan(r.fit.*which)) v.push_back(static_cast<double>(r.fit.*which));
  return v;
}

}  // namespace

NormsResult summarizeNorms(FitFigures observed, RandomData kind, std::vector<FitReplicate> replicates) {
  NormsResult n;
  n.observed = observed;
  n.kind = kind;
  for (const auto& r : replicates) n.used += r.ok ? 1 : 0;
  n.sstress = distributionOf(figures(replicates, &FitFigures::sstress), static_cast<double>(observed.sstress));
  n.stress = distributionOf(figures(replicates, &FitFigures::stress), static_cast<double>(observed.stress));
  // Moved last, because the lines above still read the replicates.
  n.replicates = std::move(replicates);
  return n;
}

PermutationResult summarizePermutations(FitFigures observed, std::vector<FitReplicate> replicates) {
  PermutationResult t;
  t.observed = observed;
  const std::vector<double> stress = figures(replicates, &FitFigures::stress);
  t.used = static_cast<int>(stress.size());
  int asGood = 0;
  for (double s : stress) asGood += s <= static_cast<double>(observed.stress) ? 1 : 0;
  // The observed data count as one arrangement among the permuted ones, so the value cannot be 0.
  // With 99 usable replicates it is 1/100 = 0.01 when none fits as well and 5/100 = 0.05 when four
  // do; ties count as fitting as well.
  t.pValue = static_cast<double>(1 + asGood) / static_cast<double>(1 + t.used);
  t.replicates = std::move(replicates);
  return t;
}

NormsResult randomNorms(const Problem& problem, RandomData kind, const Settings& settings) {
  // The observed fit comes first, so a problem without a usable solution is refused before the
  // replicates are run.
  const Observed o = observe(problem, settings);
  return summarizeNorms(fitFigures(o.solution()), kind, fitReplicates(problem, kind, 0, settings.replicates, settings));
}

PermutationResult permutationTest(const Problem& problem, const Settings& settings) {
  const Observed o = observe(problem, settings);
  return summarizePermutations(
      fitFigures(o.solution()),
      fitReplicates(problem, RandomData::PermutedWithinMatrices, 0, settings.replicates, settings));
}

}  // namespace korvex::stability
