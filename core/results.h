// The results collector: a plain record of what the report prints, for the
// machine-readable results file.
//
// Purpose: the stages hand over each value with a one-line call at the point
// where the report prints it, so the record holds the very single-precision
// values the listings print (the values, not their printed digits). The texts
// that the report alone composes (the option listing with its labels,
// warnings, stop messages, fatal errors) are taken from the report's own
// records while a capture is alive, so they are word for word the report's:
// an option line is "NAME- DESCRIPTION  value  [=] LABEL" with the "-" in
// column 8; a message runs from its "KORVEX WARNING:" or "KORVEX FATAL
// ERROR:" line over the lines indented by 8 or more columns.
//
// Passive: until start() is called every member function returns at once and
// a capture does nothing, so a run without a results file writes and
// computes nothing more and its report and screen are unchanged.
//
// Shapes: a Table is a row-major list of rows (rows x columns as listed:
// stimuli x dimensions, subjects x dimensions, ...). Cells are in the cell
// order of the data vectors (matrix after matrix; symmetric data the strict
// lower triangle row by row, other data the full N x N matrix row by row).
//
// Degenerate cases: a solution abandoned for zero weights keeps its history
// and stop code "abandoned" and has no fit or listings; a problem that ends
// with a fatal error keeps what it had (and the fatal text).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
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

class Results;

// While alive, the report's records go to the collector as one kind of text.
class Capture {
 public:
  enum Kind { None, Listing, Warning, Stop, Fatal };
  Capture(Results* owner, Kind kind) : owner_(owner), kind_(kind) {}
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  ~Capture();

 private:
  Results* owner_;
  Kind kind_;
};

class Results {
 public:
  bool active() const { return active_; }
  void start();   // collect from now on (clears what was collected)
  void finish();  // passive again; what was collected stays
  const std::vector<ProblemResults>& problems() const { return problems_; }

  // --- texts from the report ---
  // A new problem with the title card; the option listing and its warnings
  // are read from the report records until the capture ends, then the
  // parameter values are taken from the parameter block.
  [[nodiscard]] Capture listing(const std::string& title);
  [[nodiscard]] Capture warning();
  [[nodiscard]] Capture stop(std::string_view code);
  [[nodiscard]] Capture fatal();
  void reportRecord(std::string_view record);  // the unit layer hands over every report record

  // --- data ---
  void observations(std::span<const float> record);               // one row of a matrix as read
  void missingCells(std::span<const float> data, float missing);  // the data vector after reading

  // --- one solution ---
  void beginSolution(int dimensions);
  void iteration(int it, float sstress, std::optional<float> improvement);
  void finalSstress(float sstress);
  void fit(int matrix, int row, float stress, float rsq,
           FitCells cells = FitCells::All);  // matrix 0: the whole data
  void rowAverage(int row, float rsq, FitCells cells = FitCells::All);
  void fitCells(const float* disparities, const float* distances, int ntot);
  void stressPerPoint(std::span<const float> percents);                   // N
  void stressPerPointBySubject(const float* P, int ld, int rows, int cols);  // NS x N
  void configuration(const float* X, int ld, int rows, int cols);
  void subjectWeights(const float* W, int ld, int rows, int cols);
  void weirdness(float w);
  void rmsWeights(std::span<const float> rms);
  void stimulusWeights(const float* W, int ld, int rows, int cols);
  void flattenedWeights(const float* W, int ld, int rows, int cols);
  void finalPass(const float* disparities, const float* distances, int ntot);

  // --- generalized model, one subject (called in listing order) ---
  void generalizedSubject(int subject);
  void initialDirections(const float* A, int ld, int rows, int cols);
  void generalizedStart(float sstress);
  void generalizedSweep(int sweep, float change, float sstress, float decrease);
  void generalizedFit(float stress, float rsq);
  void weightMatrix(const float* W, int ld, int rows, int cols);
  void principalDirections(const float* A, int ld, int rows, int cols);
  void personalSpace(const float* Y, int ld, int rows, int cols);
  void obliqueDecomposition(const float* W, const float* Z, int ld, int n, int ndim);

 private:
  friend class Capture;
  void endCapture(Capture::Kind kind);
  // Starts capturing a message of this kind unless results are not kept or
  // another capture is under way (then a capture that keeps nothing).
  Capture beginMessage(Capture::Kind kind);
  ProblemResults* problem();
  SolutionResults* solution();
  GeneralizedSubject* subject();

  bool active_ = false;
  Capture::Kind capturing_ = Capture::None;
  std::string stopCode_;
  std::vector<std::string> captured_;
  std::vector<ProblemResults> problems_;
};

// The one collector of the program.
inline Results RESULTS;

// A column-major ld x cols matrix as rows x cols listed rows.
Table tableOf(const float* A, int ld, int rows, int cols);

}  // namespace korvex
