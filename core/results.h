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

#include "korvex/results.h"

namespace korvex {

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
  // Collects from now on (clears what was collected), keeping the per-cell
  // values `cells` names.
  void start(ResultsCells cells = ResultsCells::All);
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
  ResultsCells cells_ = ResultsCells::All;
  Capture::Kind capturing_ = Capture::None;
  std::string stopCode_;
  std::vector<std::string> captured_;
  std::vector<ProblemResults> problems_;
};

// A column-major ld x cols matrix as rows x cols listed rows.
Table tableOf(const float* A, int ld, int rows, int cols);

}  // namespace korvex
