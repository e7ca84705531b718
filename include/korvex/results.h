// The results of a KORVEX analysis as plain values: what the report lists
// of each problem and each of its solutions, the very single-precision
// values the listings print (not their printed digits). The results
// document (JSON) holds the same content.
//
// Shapes: a Table is a row-major list of rows (rows x columns as listed:
// stimuli x dimensions, subjects x dimensions, ...). Cells are in the cell
// order of the data vectors (matrix after matrix; symmetric data the strict
// lower triangle row by row, other data the full N x N matrix row by row).
// For rectangular data the column stimuli are points 1 ... NCOL and the row
// stimuli follow.
//
// Degenerate cases: a solution abandoned for zero weights keeps its history
// and stop code "abandoned" and has no fit or listings; a problem that ends
// with a fatal error keeps what it had (and the fatal text).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvex {

using Table = std::vector<std::vector<float>>;

// One line of the option listing: "  NAME - DESCRIPTION   value = LABEL".
struct ListedOption {
  std::string name;
  std::string description;
  std::string value;  // the value as listed
  std::string label;  // what follows the value ("= " removed); may be empty
};

struct Warning {
  int dimensions = 0;  // dimensionality of the solution it belongs to, 0 for the problem
  std::string text;    // the report's lines, joined by '\n', blanks at the ends removed
};

struct IterationStep {
  int iteration = 0;
  float sstress = 0.0f;
  std::optional<float> improvement;  // absent in iteration 1
};

struct PartitionFit {
  int matrix = 0;  // 1 ... NS; 0 for the whole data
  int row = 0;     // row label for row-conditional data, else 0
  float stress = 0.0f;
  float rsq = 0.0f;
};

// The cells a fit measure covers: every cell of its partitions (the listed
// figures: missing cells enter with their disparity equal to the distance,
// the diagonal and unused blocks of rectangular data as zeros or distances),
// or only the cells that hold a datum (ProblemResults::observed).
enum class FitCells { All, Observed };

// Stress and RSQ over the observed cells, in the shape of the listed ones.
struct FitMeasures {
  std::optional<PartitionFit> overall;
  std::vector<PartitionFit> matrices;
  std::vector<PartitionFit> rows;
  std::vector<PartitionFit> rowAverages;
};

struct GeneralizedSubject {
  int subject = 0;
  Table initialDirections;             // NDIM x NDIR initial direction coefficients
  std::vector<IterationStep> history;  // sweep, SSTRESS, decrease (the change column in change)
  std::vector<float> change;           // largest coefficient change of each sweep
  float initialSstress = 0.0f;
  float stress = 0.0f;                // Kruskal's stress (1)
  float rsq = 0.0f;                   // squared correlation
  Table weightMatrix;                 // NDIM x NDIM
  Table principalDirections;          // NDIM x NDIR
  Table personalSpace;                // N x NDIR
  Table correlations;                 // NDIM x NDIM, symmetric, 1 on the diagonal
  std::vector<float> obliqueWeights;  // NDIM
  Table obliqueSpace;                 // N x NDIM
};

struct SolutionResults {
  int dimensions = 0;
  std::vector<IterationStep> history;
  std::string stopCode;  // negative_improvement, minimum_sstress, small_improvement, maximum_iterations, abandoned
  std::string stopText;
  std::optional<float> finalSstress;
  std::optional<PartitionFit> overall;
  std::vector<PartitionFit> matrices;     // matrix-conditional, or row-conditional matrix totals
  std::vector<PartitionFit> rows;         // row-conditional rows
  std::vector<PartitionFit> rowAverages;  // row-conditional, averaged over matrices (stress 0, not listed)
  FitMeasures observedFit;                // the same measures over the observed cells only
  // NTOT cells as the fit measures take them: distance scale, the last
  // iteration's disparities and distances before the normalization.
  std::vector<float> fitDisparities, fitDistances;
  // Each point's share of the misfit, percent of the sum over the points
  // (100, or all 0 for a perfect fit): every observed cell's squared
  // residual (distance scale) weighted as it enters the observed-cell
  // stress, halved between the cell's two points. N values.
  std::vector<float> stressPerPoint;
  // The same within each matrix's misfit, NS x N (subject-weighted models).
  Table stressPerPointBySubject;
  Table configuration;                    // N x NDIM, normalized, after the order of dimensions
  Table subjectWeights;                   // NS x NDIM
  std::vector<float> weirdness;           // NS
  std::vector<float> rmsWeights;          // NDIM
  Table stimulusWeights;                  // N x NDIM
  Table flattenedWeights;                 // NS x (NDIM - 1)
  std::vector<GeneralizedSubject> generalized;
  std::vector<float> disparities, distances;  // NTOT cells of the final pass, distance scale
};

// The per-cell values a run keeps and its results document holds: All (the
// default) every one; Observed the data and the final pass of the observed
// cells (ProblemResults::observations, missing, observed and
// SolutionResults::disparities, distances; the document's "cells") but not
// the cells as the fits take them (SolutionResults::fitDisparities,
// fitDistances; the document's "fit_cells"); None neither (the document
// has no "cells" and no "fit_cells"). Everything else is kept alike.
enum class ResultsCells { None, Observed, All };

struct ProblemResults {
  std::string title;
  std::vector<ListedOption> listing;
  // Parameter values after defaults and corrections (name, value), in card order.
  std::vector<std::pair<std::string, double>> parameters;
  std::vector<Warning> warnings;
  std::string fatal;  // the fatal error that ended the run in this problem, if any
  int N = 0, NROW = 0, NCOL = 0, NS = 0, NSIM = 0, NCELL = 0;
  std::vector<float> observations;  // NTOT cells as read
  std::vector<bool> missing;        // NTOT cells
  std::vector<bool> observed;       // NTOT cells holding a datum (not missing; rectangular: row x column block)
  std::vector<SolutionResults> solutions;
};

// Names of the stimuli (one per point, in the order of the configuration
// listing: for rectangular data the column stimuli, then the row stimuli)
// and of the subjects (matrices), for the results document only.
struct Names {
  std::vector<std::string> stimuli;
  std::vector<std::string> subjects;
};

}  // namespace korvex
