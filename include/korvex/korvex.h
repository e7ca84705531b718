// KORVEX as a library: multidimensional scaling of proximity data by
// alternating least squares (SSTRESS), called in-process.
//
//   #include <korvex/korvex.h>
//
//   korvex::Problem p;
//   p.matrices.push_back(korvex::Matrix::square(n, dissimilarities));  // row-major n x n
//   p.level = korvex::Level::Ordinal;
//   const korvex::Analysis a = korvex::fit(p);
//   float sstress = *a.problem().solutions.front().finalSstress;
//
// Two entry points, one engine: runDeck analyses an input deck (as text or
// from a file) exactly as the command line does, and fit analyses a problem
// given as values, exactly as a deck holding the same values would be. Both
// give back the report, the screen, the punch file NPLT, the plot-data file
// CPLOT.DAT and the results as values.
//
// Files: an analysis touches no file and no current directory unless the
// caller asks for it (Options::currentDirectory): the deck, the data files
// fort.N (Options::dataFiles), the report, NPLT and CPLOT.DAT live in memory.
//
// Threads: every call owns all of its state; any number of calls can run at
// once in threads of one process, each giving the bytes it gives alone. A
// call may itself use several threads (Options::threads), with the same
// bytes for every count.
//
// Errors: a bad argument is refused with korvex::Error before any work; a
// fatal error of the analysis of a fit is a korvex::AnalysisError carrying
// the program's message and the report so far; runDeck gives the status of
// the run instead (1, with the message in Analysis::fatal). Nothing ends the
// process.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "korvex/results.h"

#if defined(KORVEX_BUILDING_LIBRARY)
#define KORVEX_API __attribute__((visibility("default")))
#else
#define KORVEX_API
#endif

namespace korvex {

// The program version ("84.1"), as the banner shows it.
KORVEX_API std::string version();

// ---------------------------------------------------------------------------
// Options of a run
// ---------------------------------------------------------------------------
struct Options {
  // The capacity of the work area in 4-byte words. 0 (the default) sizes it
  // to each problem exactly and lets a blank NDMX reserve NTOT + 1 tie cells
  // (always enough); a positive number is a fixed capacity, with a blank
  // NDMX meaning min(NTOT, 1000), as the command line without -w auto.
  std::int64_t workArea = 0;
  // The report's box-drawing and block characters in UTF-8 instead of code
  // page 437 (the bytes the program has always written).
  bool utf8Report = false;
  // Whether the results are collected as values (Analysis::problems).
  bool results = true;
  // The per-cell values the results keep (ResultsCells): less saves memory
  // at large N.
  ResultsCells cells = ResultsCells::All;
  // The files of the run in the current directory (the report as
  // reportName, NPLT, CPLOT.DAT, data files fort.N) instead of in memory.
  bool currentDirectory = false;
  // In memory: the text of data file fort.N for a deck whose INDATA names N.
  std::map<int, std::string> dataFiles;
  // The name the deck and the report go by in messages (and on disk when
  // currentDirectory is set).
  std::string deckName = "DECK";
  std::string reportName = "KORVEX.OUT";
  // The threads the analysis may use: 0 (the default) is the machine's
  // cores, 1 the calling thread alone. The results are the same bit for bit
  // for every count; large problems and many matrices run faster.
  int threads = 0;
};

// ---------------------------------------------------------------------------
// What a run gives back
// ---------------------------------------------------------------------------
struct Analysis {
  int status = 0;      // 0 after a normal end, 1 after a fatal error
  std::string fatal;   // the fatal error's lines, empty when none
  std::string report;  // the report, one line end after each record
  std::string screen;  // what the screen showed (banner, messages, histories, plots)
  std::string punch;   // the punch file NPLT, empty when none was written
  std::string plotData;                  // the plot-data file CPLOT.DAT, empty when none
  std::vector<ProblemResults> problems;  // one per problem of the deck (Options::results)

  // The one problem of a fit (the first of a deck). Throws Error when the
  // run read no problem.
  KORVEX_API const ProblemResults& problem() const;
};

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A fatal error of the analysis: what() is the program's message; the
// analysis so far (the report up to the message) comes with it.
struct AnalysisError : Error {
  AnalysisError(const std::string& message, Analysis so_far) : Error(message), analysis(std::move(so_far)) {}
  Analysis analysis;
};

// Runs every problem of a deck given as text, until an END card or the end
// of the deck.
KORVEX_API Analysis runDeck(std::string_view deck, const Options& options = {});
// The same for a deck read from a file (Error when it cannot be read).
KORVEX_API Analysis runDeckFile(const std::string& path, const Options& options = {});

// ---------------------------------------------------------------------------
// A problem given as values
// ---------------------------------------------------------------------------
enum class Model {
  Euclidean,        // the simple Euclidean model
  SubjectWeights,   // INDSCAL: a weight per subject and dimension
  StimulusWeights,  // TARVELOX: a weight per stimulus and dimension
  BothWeights,      // QUENTARIS: subject and stimulus weights
  Generalized,      // MORIVAN: fitted as INDSCAL, then a generalized weight matrix per subject
};
enum class Level { Ratio, Interval, Ordinal, Nominal };
// Ties of ordinal data: the primary approach lets tied data take different
// disparities, the secondary keeps them equal (the program's default).
enum class Ties { Primary, Secondary };
enum class Conditionality { Matrix, Row, Unconditional };
enum class Shape {
  Symmetric,    // square; only the strict lower triangle is used
  Asymmetric,   // square; every cell, the diagonal too
  Rectangular,  // rows x cols: row stimuli against column stimuli
};
// Initial estimates of missing cells.
enum class MissingStart { Bounds, Means };
// How a start is used: read and kept as a start, or read and kept fixed.
enum class StartUse { Start, Fixed };

// One data matrix, row-major. NaN marks a missing cell.
struct Matrix {
  int rows = 0, cols = 0;
  std::vector<float> values;  // rows * cols
  float operator()(int i, int j) const { return values[static_cast<std::size_t>(i) * cols + j]; }
  static Matrix square(int n, std::vector<float> v) { return Matrix{n, n, std::move(v)}; }
};

// An initial configuration or initial weights: one Table per solution in
// the order the solutions are computed (highest dimensionality first), each
// rows x dimensions of that solution; a single Table serves every solution
// with its first columns.
struct Start {
  std::vector<Table> tables;
  StartUse use = StartUse::Start;
};

// The parameters, with the program's defaults.
struct Problem {
  std::string title;              // up to 80 characters
  std::vector<Matrix> matrices;   // one per subject (or occasion), all of one shape
  Shape shape = Shape::Symmetric;
  bool similarities = false;      // larger values mean closer
  Level level = Level::Ordinal;
  Ties ties = Ties::Secondary;
  Conditionality conditionality = Conditionality::Matrix;
  int degree = 1;                 // polynomial degree of interval and ratio data, 1 ... 4
  int tieCells = 0;               // NDMX; 0: automatic (Options::workArea)
  // Data below the cutoff are missing, as NaN cells are; it must lie within
  // the data limit (1E15 in magnitude), like every value.
  double cutoff = -1.0e14;
  Model model = Model::Euclidean;
  int maxDimensions = 2;          // NDIM, 1 ... 6
  int minDimensions = 0;          // NDMN; 0: maxDimensions
  bool negativeWeights = false;   // NNC
  int maxIterations = 30;         // MAXIT
  float epsilon = 0.001f;         // EPSI: smallest SSTRESS improvement that goes on
  double minSstress = 0.005;      // STMIN: SSTRESS below which the iterations stop
  int directions = 0;             // NDIR of the generalized model; 0: as many as dimensions
  MissingStart missingStart = MissingStart::Bounds;
  bool listData = false;          // NDT
  bool plots = false;             // NPT
  bool punch = false;             // NPH 1: NPLT and CPLOT.DAT
  std::optional<Start> configuration;        // INITX (row stimuli of rectangular data)
  std::optional<Start> columnConfiguration;  // INITXC
  std::optional<Start> subjectWeights;       // INITW
  std::optional<Start> stimulusWeights;      // INITWS
};

// Fits the problem: one solution per dimensionality from maxDimensions down
// to minDimensions. Error (before any work) for a malformed problem;
// AnalysisError for a fatal error of the analysis.
KORVEX_API Analysis fit(const Problem& problem, const Options& options = {});

// The deck that holds the same problem (the cards and the data written
// exactly): running it gives the results of fit, bit for bit.
KORVEX_API std::string deckOf(const Problem& problem);

// ---------------------------------------------------------------------------
// The results document
// ---------------------------------------------------------------------------
// The results of an analysis as the JSON results document the command line
// writes with --json (doc/results.schema.json), with the per-cell arrays
// `cells` chooses (of those the analysis kept: Options::cells).
KORVEX_API std::string resultsDocument(const Analysis& analysis, const Names& names = {},
                                       ResultsCells cells = ResultsCells::All);

}  // namespace korvex
