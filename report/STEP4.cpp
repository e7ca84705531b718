/*
 * Produces the final output of one solution: listings, plots, punched records and entries for the
 * results collector. STEP4 wraps the regions in a Solution and passes it to one helper per output.
 * The helpers share DISP, DIST, WMAT and the weight arrays and overwrite some of them, so their
 * order matters: disparities are listed before the fit plots replace them with observations, and
 * the weights are listed, plotted and punched before they are flattened in place. Scratch units
 * 11, 12 and 13 bring back cell vectors that were overwritten.
 */
#include "report/STEP4.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/regions.h"
#include "core/results.h"
#include "core/units.h"
#include "core/view.h"
#include "general/PDMAIN.h"
#include "listing/OUTA.h"
#include "listing/OUTS.h"
#include "listing/PLOTR.h"
#include "listing/plot_symbols.h"
#include "listing/signed_root.h"
#include "report/ARNGE.h"
#include "report/WPLOT.h"
#include "core/run.h"

namespace korvex {

namespace {

// Standardized coordinates and flattened weights are plotted on the fixed
// range -2.5 ... 2.5 on both axes.
constexpr float kPlotBound = 2.5f;
// Weight plots run up to 1.0 across and 0.9 up, from 0, or from -1.0 and
// -0.9 when negative weights are allowed.
constexpr float kWeightMaxH = 1.0f;
constexpr float kWeightMaxV = 0.9f;
// Plot mode: points marked by letters, with the centre axes.
constexpr int kLetterPlot = 2;

std::string letter(int i) { return std::string(1, plotSymbol(i)); }

constexpr const char* kRow = "(I10,7X,A1,F10.4,5F12.4)";
// A subject row of weirdness and six weights keeps every field on one line.
constexpr const char* kRow7 = "(I10,7X,A1,F10.4,6F12.4)";

// Rows first ... last of A, numbered from 1 after numberBase; rectangular
// configurations take the symbols of their column and row stimuli.
void listRows(const Mat<const float>& A, int first, int last, int numberBase, bool rectangular, int NDIM) {
  // The symbol follows the unshifted row i, while the printed number restarts after numberBase.
  // With NCOL = 4, configuration row 5 is printed as row stimulus 1 but takes its symbol from
  // position 5.
  for (int i = first; i <= last; ++i) {
    const std::string sym(1, rectangular ? rectangularSymbol(i, PB.NCOL) : plotSymbol(i));
    WRITE(REPORT, kRow, i - numberBase, sym, row(A, i, NDIM));
  }
}

// Moves, within each N x N matrix, the cells of row stimuli against column
// stimuli to the front of the vector, in walking order.
int compact(Vec<float> v) {
  // Works in place because the write position never passes the cell being read. The return value
  // is the number of cells kept over all matrices: N = 5, NCOL = 2 and NS = 1 keep 3 x 2 = 6.
  // Cells beyond that count are leftovers and must not be used.
  const int N = PB.N, NCOL = PB.NCOL;
  const Mat<float> cells = v.mat(N * N, PB.NS);
  int to = 0;
  for (int k = 1; k <= PB.NS; ++k)
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j)
        if (i > NCOL && j <= NCOL) v(++to) = cells(pairRow(i, j, N), k);
  return to;
}

// The format must take the title followed by two integers, the horizontal dimension first.
void plotTitlePair(const char* format, int j1, int j2) {
  PAGE(REPORT);
  WRITE(REPORT, format, PB.TITLE, j1, j2);
}

// The axis limits come from the data here, unlike the configuration and weight plots, whose limits
// are fixed so that they can be compared with one another.
void fitPlot(const float* X, const float* Y, int L) { PLOTR(X, Y, PlotBounds::dataRange(), L, REPORT, -1, L); }

// The final-listing steps share these views of the solution.
struct Solution {
  // Held by reference, so the regions must outlive the Solution. The accessors return views, not
  // copies: a write through one of them changes the region that every later step reads.
  const Regions& R;
  int N, NS, NDIM;
  bool rectangular, symmetric, subjectWeights, stimulusWeights;
  Mat<float> X() const { return R.CONFIG; }
  Mat<float> WS() const { return R.WSUBJ; }
  Mat<float> WT() const { return R.WSTIM; }
  Vec<float> DISP() const { return R.DISP; }
  Vec<float> DIST() const { return R.DIST.storage(); }
};

Solution solutionOf(const Regions& R) {
  return Solution{
      R, PB.N, PB.NS, PB.NDIM, rectangular(PB), symmetric(PB), hasSubjectWeights(PB), hasStimulusWeights(PB)};
}

// The conversion is done in place, so the later steps find both vectors on the distance scale. It
// must run once only per solution, since a second call would take roots of roots.
void toDistanceScale(const Solution& s) {
  Vec<float> disp(s.DISP()), dist(s.DIST());
  toSignedRoots(currentRun(), disp.p, PB.NTOT);
  toSignedRoots(currentRun(), dist.p, PB.NSQS);
  RESULTS.finalPass(disp.p, dist.p, PB.NTOT);
}

void listConfiguration(const Solution& s) {
  const int N = s.N, NCOL = PB.NCOL, NDIM = s.NDIM;
  const Mat<float> X = s.X();
  RESULTS.configuration(X.col(1), N, N, NDIM);
  WRITE(REPORT, "(////' CONFIGURATION DERIVED IN',I3,'  DIMENSIONS')", NDIM);
  WRITE(REPORT, "(///' STIMULUS COORDINATES'/27X,'DIMENSION'/5X,'STIMULUS',2X,'PLOT',I6,5I12)", fmt::indices(NDIM));
  WRITE(REPORT, "(6X,'NUMBER',2X,'SYMBOL')");
  WRITE(REPORT, "(' ')");
  if (s.rectangular) {
    WRITE(REPORT, "(6X,'COLUMN')");
    listRows(X, 1, NCOL, 0, true, NDIM);
    WRITE(REPORT, "(/8X,'ROW')");
    listRows(X, NCOL + 1, N, NCOL, true, NDIM);
  } else {
    listRows(X, 1, N, 0, false, NDIM);
  }
}

// The column sums (double sums, stored single) or root mean squares of the
// NS x NDIM weights.
std::vector<float> columnSums(const Mat<float>& W, int NS, int NDIM) {
  // These sums stand in for the column averages in weirdness(). The missing divisor NS scales
  // every ratio alike and cancels in the cosine.
  std::vector<float> sums(static_cast<size_t>(NDIM));
  for (int j = 1; j <= NDIM; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= NS; ++i) sum += static_cast<double>(W(i, j));
    sums[static_cast<size_t>(j - 1)] = static_cast<float>(sum);
  }
  return sums;
}

std::vector<float> rootMeanSquares(const Mat<float>& W, int NS, int NDIM) {
  std::vector<float> rms(static_cast<size_t>(NDIM));
  for (int j = 1; j <= NDIM; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= NS; ++i) sum += static_cast<double>(W(i, j)) * static_cast<double>(W(i, j));
    // Divided by NS, not NS - 1: weights 0.3 and 0.4 of two subjects give sqrt(0.25 / 2), about
    // 0.354.
    rms[static_cast<size_t>(j - 1)] = std::sqrt(static_cast<float>(sum) / static_cast<float>(NS));
  }
  return rms;
}

void listSubjectWeights(const Solution& s) {
  const int NS = s.NS, NDIM = s.NDIM;
  const Mat<float> WS = s.WS();
  if (!unconditional(PB))
    WRITE(
        REPORT,
        "(//5X,'SUBJECT WEIGHTS MEASURE THE IMPORTANCE OF EACH DIMENSION',' TO EACH SUBJECT.  SQUARED WEIGHTS SUM TO "
        "RSQ.'//5X,'A SUBJECT WITH WEIGHTS PROPORTIONAL TO THE AVERAGE ','WEIGHTS HAS A WEIRDNESS OF ZERO, THE MINIMUM "
        "VALUE.'/5X,'A SUBJECT WITH ONE LARGE WEIGHT AND MANY LOW WEIGHTS HAS ','A WEIRDNESS NEAR ONE.'/5X,'A SUBJECT "
        "WITH EXACTLY ONE POSITIVE WEIGHT HAS A WEIRDNESS ','OF ONE, THE MAXIMUM VALUE FOR NONNEGATIVE WEIGHTS.')");
  WRITE(REPORT, "(//' SUBJECT WEIGHTS'/39X,'DIMENSION'/5X,'SUBJECT',3X,'PLOT    WEIRD-',I6,5I12)", fmt::indices(NDIM));
  WRITE(REPORT, "(6X,'NUMBER  SYMBOL    NESS')");
  RESULTS.subjectWeights(WS.col(1), NS, NS, NDIM);
  WRITE(REPORT, "(' ')");
  // The sums run over all subjects, so they have to be complete before the first subject's
  // weirdness can be computed.
  const std::vector<float> colSum = columnSums(WS, NS, NDIM);
  for (int i = 1; i <= NS; ++i) {
    const float weird = weirdness(WS.col(1), NS, NDIM, i, colSum.data());
    // Weirdness takes the first of the real fields, which leaves kRow room for five weights; from
    // six dimensions on the longer format is needed.
    WRITE(REPORT, NDIM >= 6 ? kRow7 : kRow, i, letter(i), weird, row(WS, i, NDIM));
    RESULTS.weirdness(weird);
  }
  const std::vector<float> rms = rootMeanSquares(WS, NS, NDIM);
  WRITE(REPORT, "(/'     AVERAGE (RMS)',10X,6F12.4)", rms);
  RESULTS.rmsWeights(rms);
}

void listStimulusWeights(const Solution& s) {
  const Mat<float> WT = s.WT();
  WRITE(REPORT, "(//' STIMULUS WEIGHTS'/27X,'DIMENSION'/5X,'STIMULUS',2X,'PLOT',I6,5I12)", fmt::indices(s.NDIM));
  WRITE(REPORT, "(6X,'NUMBER',2X,'SYMBOL')");
  WRITE(REPORT, "(' ')");
  listRows(WT, 1, s.N, 0, false, s.NDIM);
  RESULTS.stimulusWeights(WT.col(1), s.N, s.N, s.NDIM);
}

void configurationPlots(const Solution& s) {
  const int N = s.N, NS = s.NS, NDIM = s.NDIM;
  const Mat<float> X = s.X(), WS = s.WS(), WT = s.WT();
  const bool negative = PB.NNC == 1;
  // The lower bounds open to the negative side only when NNC is 1, and the sign of wmode changes
  // with them, so bounds and mode must be kept in step.
  const PlotBounds weightBounds{negative ? -kWeightMaxH : 0.0f, kWeightMaxH, negative ? -kWeightMaxV : 0.0f,
                                kWeightMaxV};
  const int wmode = negative ? -kLetterPlot : kLetterPlot;
  const PlotLetters stimulusLetters = s.rectangular ? PlotLetters::columnsAndRows : PlotLetters::sequence;
  // With one dimension the coordinates are plotted against themselves, which puts the points on
  // the diagonal. The pair loop below then runs zero times, so no weight plots are drawn.
  if (NDIM == 1) {
    PAGE(REPORT);
    WRITE(REPORT, "(A80/6X,'DERIVED STIMULUS CONFIGURATION'/6X,'ONE DIMENSIONAL PLOT')", PB.TITLE);
    PLOTR(X.col(1), X.col(1), PlotBounds::square(kPlotBound), N, REPORT, kLetterPlot, N, stimulusLetters);
  }
  // Visits each pair of dimensions once, the lower one horizontal: three dimensions give (1,2),
  // (1,3) and (2,3). Every pair draws the configuration first and then the weights the model has.
  for (int j2 = 2; j2 <= NDIM; ++j2)
    for (int j1 = 1; j1 < j2; ++j1) {
      plotTitlePair(
          "(A80/6X,'DERIVED STIMULUS CONFIGURATION'/6X,'DIMENSION',I3,' (HORIZONTAL)  VS  DIMENSION',I3,' (VERTICAL)')",
          j1, j2);
      PLOTR(X.col(j1), X.col(j2), PlotBounds::square(kPlotBound), N, REPORT, kLetterPlot, N, stimulusLetters);
      if (s.subjectWeights) {
        plotTitlePair(
            "(A80/6X,'DERIVED SUBJECT WEIGHTS'/6X,'DIMENSION',I3,' (HORIZONTAL)  VS  DIMENSION',I3,' (VERTICAL)')", j1,
            j2);
        PLOTR(WS.col(j1), WS.col(j2), weightBounds, NS, REPORT, wmode, NS);
      }
      if (s.stimulusWeights) {
        plotTitlePair(
            "(A80/6X,'DERIVED STIMULUS WEIGHTS'/6X,'DIMENSION',I3,' (HORIZONTAL)  VS  DIMENSION',I3,' (VERTICAL)')", j1,
            j2);
        PLOTR(WT.col(j1), WT.col(j2), weightBounds, N, REPORT, wmode, N);
      }
    }
}

// Matrix k of the disparities, from cell p: the packed lower triangle of
// symmetric data, else the N x N cells row by row turned into data rows as
// rows.
void listDisparities(const Solution& s, int k, int p) {
  const int N = s.N;
  const Vec<float> disp(s.DISP());
  PAGE(REPORT);
  WRITE(REPORT, "(A80/6X,'OPTIMALLY SCALED DATA (DISPARITIES) ','    SUBJECT',I4)", PB.TITLE, k);
  // WMAT serves as work space in both branches, so nothing kept there survives this call. Here it
  // is handed to OUTS, while below it receives the full matrix for OUTA.
  if (s.symmetric) {
    OUTS(disp.at(p), N, 1, 1, s.R.WMAT.at(1));
    return;
  }
  const Mat<float> W = s.R.WMAT.mat(N, N);
  const Vec<const float> cells = disp.sub(p, N * N);
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) W(i, j) = cells(pairRow(i, j, N));
  OUTA(W.col(1), N, -1);
}

// The generalized post-processing of subject k, from cell p; returns the
// cell after the subject's matrix. Symmetric data are expanded into the full
// matrix in WMAT first, cell by cell.
int generalizedSubject(const Solution& s, int k, int p) {
  const int N = s.N;
  const Vec<float> disp(s.DISP());
  PAGE(REPORT);
  WRITE(REPORT, "(A80/1X,'GENERAL EUCLIDEAN MODEL:    SUBJECT',I4)", PB.TITLE, k);
  // Nonsymmetric cells already form a full N x N matrix, so PDMAIN gets them straight from DISP
  // without a copy.
  if (!s.symmetric) {
    PDMAIN(s.R, disp.at(p), k);
    return p + N * N;
  }
  const Mat<float> W = s.R.WMAT.mat(N, N);
  // The packed triangle has no diagonal cells, so the diagonal is set here; otherwise WMAT would
  // still hold values from its previous use.
  for (int i = 1; i <= N; ++i) W(i, i) = 0.0f;
  // The triangle is walked row by row, (2,1), (3,1), (3,2) and so on, and each cell fills both
  // mirrored places. For N = 4 this moves p on by 6, to the first cell of the next subject.
  for (int j = 2; j <= N; ++j)
    for (int i = 1; i <= j - 1; ++i) {
      W(i, j) = disp(p);
      W(j, i) = disp(p);
      ++p;
    }
  PDMAIN(s.R, W.col(1), k);
  return p;
}

void scaledDataAndGeneralized(const Solution& s) {
  // p is the first cell of matrix k. Both branches must advance it by the same amount, N(N-1)/2
  // cells for symmetric data and N * N otherwise, or later subjects would read cells of the wrong
  // matrix.
  int p = 1;
  for (int k = 1; k <= s.NS; ++k) {
    if (listsData(PB)) listDisparities(s, k, p);
    if (PB.IGEN == 1)
      p = generalizedSubject(s, k, p);
    else
      p += s.symmetric ? s.N * (s.N - 1) / 2 : s.N * s.N;
  }
}

// The observations as read, from scratch unit 13, into DISP in cell order.
void reloadObservations(const Solution& s) {
  // This overwrites the disparities in DISP, so they must already be on unit 12.
  const int N = s.N;
  const Vec<float> disp(s.DISP());
  rewindUnit(SCRATCH13);
  int pos = 1;
  // Each matrix row is a record of its own. Symmetric data start at row 2 with one cell, and row i
  // holds i - 1; the lengths have to agree with the records, or the cells would land in the wrong
  // places.
  for (int k = 1; k <= s.NS; ++k)
    for (int i = s.symmetric ? 2 : 1; i <= N; ++i) {
      const int len = s.symmetric ? i - 1 : N;
      readRecord(SCRATCH13, std::span<float>(disp.at(pos), static_cast<size_t>(len)));
      pos += len;
    }
}

// One transformation plot per matrix or per row, from the front of the
// compacted vectors.
void partitionTransformationPlots(const Solution& s) {
  // By this point DISP holds the observations and DIST the disparities, despite their names, which
  // is why DISP is passed as the horizontal variable.
  const Vec<float> disp(s.DISP()), dist(s.DIST());
  const int NROW = PB.NROW, NCOL = PB.NCOL;
  int b = 1;
  if (matrixConditional(PB)) {
    // Rectangular vectors have been compacted, so a matrix takes only NROW * NCOL cells there. A
    // size that did not match the compaction would shift every plot after the first.
    const int size = s.rectangular ? NROW * NCOL : PB.NCELL;
    for (int k = 1; k <= s.NS; ++k, b += size) {
      PAGE(REPORT);
      WRITE(REPORT,
            "(A80/6X,'PLOT OF TRANSFORMATION     SUBJECT',I4/6X,'DISPARITIES (VERTICAL) VS OBSERVATIONS (HORIZONTAL)')",
            PB.TITLE, k);
      fitPlot(disp.at(b), dist.at(b), size);
    }
    return;
  }
  // b runs on across rows and matrices without a reset. With NROW = 3 and NCOL = 4, row 2 of
  // matrix 2 starts at cell 1 + 4 * 4 = 17.
  const int rows = s.rectangular ? NROW : s.N;
  const int size = s.rectangular ? NCOL : s.N;
  for (int k = 1; k <= s.NS; ++k)
    for (int r = 1; r <= rows; ++r, b += size) {
      PAGE(REPORT);
      WRITE(REPORT,
            "(A80/6X,'PLOT OF TRANSFORMATION     SUBJECT',I4,', ROW',I4/6X,'DISPARITITES (VERTICAL) VS OBSERVATIONS',' "
            "(HORIZONTAL)')",
            PB.TITLE, k, r);
      fitPlot(disp.at(b), dist.at(b), size);
    }
}

// The plots of a transformation that is not linear; L is the plot length.
void nonlinearFitPlots(const Solution& s, int L) {
  const Vec<float> disp = s.DISP(), dist = s.DIST();
  float* DISP = disp.p;
  float* DIST = dist.p;
  // Only DISP is compacted here: it has just been reloaded in full layout, whereas DIST still
  // holds the distances that fitPlots compacted. Compacting DIST again would pick the wrong cells.
  if (s.rectangular) compact(disp);
  // True when one transformation covers all the data, so one plot of L points shows it.
  // Row-conditional data are never pooled, not even with a single matrix.
  const bool pooled = unconditional(PB) || (matrixConditional(PB) && s.NS == 1);
  if (pooled) {
    PAGE(REPORT);
    WRITE(REPORT, "(A80/6X,'PLOT OF NONLINEAR FIT'/6X,'DISTANCES (VERTICAL) VS OBSERVATIONS (HORIZONTAL)')", PB.TITLE);
    fitPlot(DISP, DIST, L);
  }
  // Replaces the distances by the saved disparities, so the plot of distances above has to come
  // first. The record was written before compaction, hence the full NTOT cells and the new
  // compaction below.
  readRecord(SCRATCH12, std::span<float>(DIST, static_cast<size_t>(PB.NTOT)));
  rewindUnit(SCRATCH12);
  if (s.rectangular) compact(dist);
  if (pooled) {
    PAGE(REPORT);
    WRITE(REPORT, "(A80/6X,'PLOT OF TRANSFORMATION'/6X,'DISPARITIES (VERTICAL) VS OBSERVATIONS (HORIZONTAL)')",
          PB.TITLE);
    fitPlot(DISP, DIST, L);
  }
  if (plotsPartitions(PB) && !pooled) partitionTransformationPlots(s);
}

// The scattergram; the disparities are kept on scratch unit 12 for the
// transformation plots.
void fitPlots(const Solution& s) {
  const Vec<float> disp = s.DISP(), dist = s.DIST();
  float* DISP = disp.p;
  float* DIST = dist.p;
  PAGE(REPORT);
  WRITE(REPORT, "(A80/6X,'SCATTERGRAM (PLOT OF LINEAR FIT)'/6X,'DISTANCES (VERTICAL) VS DISPARITIES (HORIZONTAL)')",
        PB.TITLE);
  // Saved before compact() and reloadObservations() change DISP, because the transformation plots
  // need the disparities in their full layout.
  writeRecord(SCRATCH12, std::span<const float>(DISP, static_cast<size_t>(PB.NTOT)));
  rewindUnit(SCRATCH12);
  // L counts the plotted cells: all NTOT, or what compaction leaves. Both vectors are compacted by
  // the same rule, so their cells stay paired.
  int L = PB.NTOT;
  if (s.rectangular) {
    compact(disp);
    L = compact(dist);
  }
  fitPlot(DISP, DIST, L);
  reloadObservations(s);
  // Skipped only when the transformation is both linear and metric; the scattergram is then the
  // only fit plot.
  if (!linearTransformation(PB) || !metric(PB)) nonlinearFitPlots(s, L);
}

void punch(const Solution& s) {
  const Mat<float> X = s.X(), WS = s.WS(), WT = s.WT();
  // Each block opens with a record holding the text (6F13.9), the format in which its rows are
  // then written. Configuration, subject weights and stimulus weights follow in that order, the
  // weights only if the model has them.
  WRITE(PUNCH, "('(6F13.9)')");
  for (int i = 1; i <= s.N; ++i) WRITE(PUNCH, "(6F13.9)", row(X, i, s.NDIM));
  if (s.subjectWeights) {
    WRITE(PUNCH, "('(6F13.9)')");
    for (int i = 1; i <= s.NS; ++i) WRITE(PUNCH, "(6F13.9)", row(WS, i, s.NDIM));
  }
  if (s.stimulusWeights) {
    WRITE(PUNCH, "('(6F13.9)')");
    for (int i = 1; i <= s.N; ++i) WRITE(PUNCH, "(6F13.9)", row(WT, i, s.NDIM));
  }
}

// The data of the first solution back from scratch unit 11.
void restoreData(const Solution& s) {
  rewindUnit(SCRATCH11);
  // The two records must be read in this order and with these lengths, DISP first. The rewinds
  // before and after leave the unit at its start for the next reader.
  readRecord(SCRATCH11, std::span<float>(s.DISP().p, static_cast<size_t>(PB.NTOT)));
  readRecord(SCRATCH11, std::span<float>(s.DIST().p, static_cast<size_t>(PB.NSQS)));
  rewindUnit(SCRATCH11);
}

// Each subject's weights as proportions of their sum (NV = NDIM - 1 of
// them), then each variable standardized over the subjects.
void flattenWeights(const Mat<float>& WS, int NS, int NDIM) {
  // The proportions of a subject add up to one, so the last is implied by the others and is left
  // out. Column NDIM of WS keeps its old weight and must not be read as a flattened value.
  const int NV = NDIM - 1;
  for (int i = 1; i <= NS; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= NDIM; ++j) sum += static_cast<double>(WS(i, j));
    const float s = static_cast<float>(sum);
    // The sum was taken before any weight changed, so dividing in place is sound. Weights 0.6 and
    // 0.2 give 0.6 / 0.8 = 0.75 for the single variable; a zero sum gives zeros instead of a
    // division by zero.
    for (int j = 1; j <= NV; ++j) WS(i, j) = s != 0.0f ? WS(i, j) / s : 0.0f;
  }
  for (int j = 1; j <= NV; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= NS; ++i) sum += static_cast<double>(WS(i, j));
    const float m = static_cast<float>(sum / NS);
    double ssq = 0.0;
    for (int i = 1; i <= NS; ++i) {
      WS(i, j) -= m;
      ssq += static_cast<double>(WS(i, j)) * static_cast<double>(WS(i, j));
    }
    // The deviation uses the divisor NS. Proportions 0.75 and 0.25 of two subjects have mean 0.5
    // and deviation 0.25, and so become 1 and -1. A variable that is equal for all subjects has d
    // = 0 and is set to zero.
    const float d = std::sqrt(static_cast<float>(ssq / NS));
    for (int i = 1; i <= NS; ++i) WS(i, j) = d > 0.0f ? WS(i, j) / d : 0.0f;
  }
}

void flattenedWeightPlots(const Mat<float>& WS, int NS, int NV) {
  // A single variable, from a two-dimensional solution, is plotted against itself; the pair loop
  // below needs at least two.
  if (NV == 1) {
    PAGE(REPORT);
    WRITE(REPORT, "(A80/6X,'FLATENNED SUBJECT WEIGHTS'/6X,'ONE VARIABLE PLOT')", PB.TITLE);
    PLOTR(WS.col(1), WS.col(1), PlotBounds::square(kPlotBound), NS, REPORT, kLetterPlot, NS);
  }
  for (int j2 = 2; j2 <= NV; ++j2)
    for (int j1 = 1; j1 < j2; ++j1) {
      plotTitlePair(
          "(A80/6X,'FLATTENED SUBJECT WEIGHTS'/6X,'VARIABLE',I3,'  (HORIZONTAL)  VS  VARIABLE',I3,'  (VERTICAL)')", j1,
          j2);
      PLOTR(WS.col(j1), WS.col(j2), PlotBounds::square(kPlotBound), NS, REPORT, kLetterPlot, NS);
    }
}

void flattenedWeights(const Solution& s) {
  const Mat<float> WS = s.WS();
  const int NS = s.NS, NV = s.NDIM - 1;
  // Overwrites the subject weights in their region, so no later step can list or plot the original
  // weights from there.
  flattenWeights(WS, NS, s.NDIM);
  PAGE(REPORT);
  WRITE(REPORT, "(A80/6X,'FLATTENED SUBJECT WEIGHTS'//27X,'VARIABLE'/6X,'SUBJECT',3X,'PLOT',I6,5I12)", PB.TITLE,
        fmt::indices(NV));
  WRITE(REPORT, "(6X,'NUMBER',2X,'SYMBOL')");
  for (int i = 1; i <= NS; ++i) WRITE(REPORT, kRow, i, letter(i), row(WS, i, NV));
  RESULTS.flattenedWeights(WS.col(1), NS, NS, NV);
  if (plots(PB)) flattenedWeightPlots(WS, NS, NV);
}

}  // namespace

float weirdness(const float* W, int NS, int NDIM, int I, const float* A) {
  // With one dimension c would be 1 and acos(c) zero, which would make the final division invalid.
  if (NDIM <= 1) return 0.0f;
  Mat<const float> w(W, NS, NDIM);
  Vec<const float> a(A, NDIM);
  // c is the cosine between the line of equal ratios and any single axis. Its angle, acos(c), is
  // the unit in which weirdness is measured.
  const float c = 1.0f / std::sqrt(static_cast<float>(NDIM));
  double s1 = 0.0, s2 = 0.0;
  for (int j = 1; j <= NDIM; ++j) {
    // Dividing by the column total turns weights proportional to the average into equal ratios. A
    // column with a zero total contributes nothing.
    const float v = a(j) != 0.0f ? w(I, j) / a(j) : 0.0f;
    s1 += static_cast<double>(v);
    s2 += static_cast<double>(v) * static_cast<double>(v);
  }
  if (s2 <= 0.0) return 0.0f;
  float cosine = c * static_cast<float>(s1) / std::sqrt(static_cast<float>(s2));
  // Rounding can carry the cosine slightly past 1, where acos would return NaN.
  cosine = std::clamp(cosine, -1.0f, 1.0f);
  // In two dimensions, ratios (t, t) with t > 0 give cosine 1 and weirdness 0, while (t, 0) gives
  // cosine c and weirdness 1. Negative weights can exceed 1: ratios (1, -1) give cosine 0 and
  // weirdness 2.
  return std::acos(cosine) / std::acos(c);
}

void STEP4(const Regions& R, int K) {
  const Solution s = solutionOf(R);
  toDistanceScale(s);
  // Reorders the columns in the regions themselves, before anything is listed, so that listings,
  // plots and punched records number the dimensions alike. itemWork only receives the sort keys.
  if (s.NDIM > 1) ARNGE(R.WSUBJ.col(1), R.CONFIG.col(1), R.WSTIM.col(1), s.N, s.NS, s.NDIM, R.itemWork.at(1));
  listConfiguration(s);
  if (s.subjectWeights) listSubjectWeights(s);
  if (s.stimulusWeights) listStimulusWeights(s);
  if (plots(PB)) configurationPlots(s);
  // Must precede fitPlots, which leaves observations in DISP instead of disparities.
  if (listsData(PB) || PB.IGEN == 1) scaledDataAndGeneralized(s);
  if (plots(PB)) fitPlots(s);
  if (punches(PB)) punch(s);
  if (punchOption(PB) == Punch::derived)
    WPLOT(R.CONFIG.col(1), R.WSUBJ.col(1), R.WSTIM.col(1), PB.NWE, s.NDIM, s.N, s.NS);
  // Comes after the last use of the cell vectors, since it replaces both of them; it is skipped
  // when K equals NSOL.
  if (K != PB.NSOL) restoreData(s);
  if (s.subjectWeights) flattenedWeights(s);
}

}  // namespace korvex
