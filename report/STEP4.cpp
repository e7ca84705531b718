#include "report/STEP4.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "report/OUTA.h"
#include "report/OUTS.h"
#include "report/ARNGE.h"
#include "report/PLOTR.h"
#include "report/SROOT.h"
#include "report/SYMBOL.h"
#include "report/WPLOT.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/units.h"
#include "core/view.h"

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

std::string letter(int i) { return std::string(1, SYMBOL(i)); }

constexpr const char* kRow = "(I10,7X,A1,F10.4,5F12.4)";
// A subject row of weirdness and six weights keeps every field on one line.
constexpr const char* kRow7 = "(I10,7X,A1,F10.4,6F12.4)";

// Rows first ... last of A, numbered from 1 after numberBase; rectangular
// configurations take the symbols of their column and row stimuli.
void listRows(const Mat<const float>& A, int first, int last, int numberBase, bool rectangular, int NDIM) {
  for (int i = first; i <= last; ++i) {
    const std::string sym(1, rectangular ? SYMBOLR(i, PB.NCOL) : SYMBOL(i));
    WRITE(REPORT, kRow, i - numberBase, sym, row(A, i, NDIM));
  }
}

// Moves, within each N x N matrix, the cells of row stimuli against column
// stimuli to the front of the vector, in walking order.
int compact(float* V) {
  const int N = PB.N, NCOL = PB.NCOL;
  Vec<float> v(V);
  const Mat<float> cells(V, N * N);
  int to = 0;
  for (int k = 1; k <= PB.NS; ++k)
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j)
        if (i > NCOL && j <= NCOL) v(++to) = cells(pairRow(i, j, N), k);
  return to;
}

void plotTitlePair(const char* format, int j1, int j2) {
  PAGE(REPORT);
  WRITE(REPORT, format, PB.TITLE, j1, j2);
}

void fitPlot(const float* X, const float* Y, int L) { PLOTR(X, Y, 1.0f, 1.0f, 1.0f, 1.0f, L, REPORT, -1, L); }

}  // namespace

float WEIRD(const float* W, int NS, int NDIM, int I, const float* A) {
  if (NDIM <= 1) return 0.0f;
  Mat<const float> w(W, NS);
  Vec<const float> a(A);
  const float c = 1.0f / std::sqrt(static_cast<float>(NDIM));
  double s1 = 0.0, s2 = 0.0;
  for (int j = 1; j <= NDIM; ++j) {
    const float v = a(j) != 0.0f ? w(I, j) / a(j) : 0.0f;
    s1 += static_cast<double>(v);
    s2 += static_cast<double>(v) * static_cast<double>(v);
  }
  if (s2 <= 0.0) return 0.0f;
  float cosine = c * static_cast<float>(s1) / std::sqrt(static_cast<float>(s2));
  cosine = std::clamp(cosine, -1.0f, 1.0f);
  return std::acos(cosine) / std::acos(c);
}

void STEP4(float* DISP, float* DIST, float* WMAT, float* CONFIG, float* WSUBJ, float* LOC16, float* WSTIM, float* LOC16B, int& K, const GeneralizedListing& generalized) {
  const int N = PB.N, NS = PB.NS, NROW = PB.NROW, NCOL = PB.NCOL;
  const int NTOT = PB.NTOT, NSQS = PB.NSQS, NCELL = PB.NCELL;
  const bool rectangular = PB.NSIM >= 4;
  const bool symmetric = PB.NSIM <= 1;
  const bool subjectWeights = PB.NWE % 2 == 1;
  const bool stimulusWeights = PB.NWE >= 2;
  const std::string& TITLE = PB.TITLE;
  (void)LOC16B;

  const int NDIM = PB.NDIM;

  // Root scale.
  Vec<float> disp(DISP), dist(DIST);
  for (int c = 1; c <= NTOT; ++c) disp(c) = SROOT(disp(c));
  for (int c = 1; c <= NSQS; ++c) dist(c) = SROOT(dist(c));
  RESULTS.finalPass(DISP, DIST, NTOT);

  if (NDIM > 1) ARNGE(WSUBJ, CONFIG, WSTIM, N, NS, NDIM, LOC16);

  Mat<float> X(CONFIG, N), WS(WSUBJ, NS), WT(WSTIM, N);
  const std::vector<int> dims = fmt::indices(NDIM);

  // Configuration.
  RESULTS.configuration(CONFIG, N, N, NDIM);
  WRITE(REPORT, "(////' CONFIGURATION DERIVED IN',I3,'  DIMENSIONS')", NDIM);
  WRITE(REPORT, "(///' STIMULUS COORDINATES'/27X,'DIMENSION'/5X,'STIMULUS',2X,'PLOT',I6,5I12)", dims);
  WRITE(REPORT, "(6X,'NUMBER',2X,'SYMBOL')");
  WRITE(REPORT, "(' ')");
  if (rectangular) {
    WRITE(REPORT, "(6X,'COLUMN')");
    listRows(X, 1, NCOL, 0, true, NDIM);
    WRITE(REPORT, "(/8X,'ROW')");
    listRows(X, NCOL + 1, N, NCOL, true, NDIM);
  } else {
    listRows(X, 1, N, 0, false, NDIM);
  }

  // Subject weights with their weirdness.
  if (subjectWeights) {
    if (PB.NWC != 0)
      WRITE(REPORT,
            "(//5X,'SUBJECT WEIGHTS MEASURE THE IMPORTANCE OF EACH DIMENSION',' TO EACH SUBJECT.  SQUARED WEIGHTS SUM TO RSQ.'//5X,'A SUBJECT WITH WEIGHTS PROPORTIONAL TO THE AVERAGE ','WEIGHTS HAS A WEIRDNESS OF ZERO, THE MINIMUM VALUE.'/5X,'A SUBJECT WITH ONE LARGE WEIGHT AND MANY LOW WEIGHTS HAS ','A WEIRDNESS NEAR ONE.'/5X,'A SUBJECT WITH EXACTLY ONE POSITIVE WEIGHT HAS A WEIRDNESS ','OF ONE, THE MAXIMUM VALUE FOR NONNEGATIVE WEIGHTS.')");
    WRITE(REPORT, "(//' SUBJECT WEIGHTS'/39X,'DIMENSION'/5X,'SUBJECT',3X,'PLOT    WEIRD-',I6,5I12)", dims);
    WRITE(REPORT, "(6X,'NUMBER  SYMBOL    NESS')");
    RESULTS.subjectWeights(WSUBJ, NS, NS, NDIM);
    WRITE(REPORT, "(' ')");
    std::vector<float> colSum(static_cast<size_t>(NDIM));
    for (int j = 1; j <= NDIM; ++j) {
      double sum = 0.0;
      for (int i = 1; i <= NS; ++i) sum += static_cast<double>(WS(i, j));
      colSum[static_cast<size_t>(j - 1)] = static_cast<float>(sum);
    }
    for (int i = 1; i <= NS; ++i) {
      const float weird = WEIRD(WSUBJ, NS, NDIM, i, colSum.data());
      WRITE(REPORT, NDIM >= 6 ? kRow7 : kRow, i, letter(i), weird, row(WS, i, NDIM));
      RESULTS.weirdness(weird);
    }
    std::vector<float> rms(static_cast<size_t>(NDIM));
    for (int j = 1; j <= NDIM; ++j) {
      double sum = 0.0;
      for (int i = 1; i <= NS; ++i) sum += static_cast<double>(WS(i, j)) * static_cast<double>(WS(i, j));
      rms[static_cast<size_t>(j - 1)] = std::sqrt(static_cast<float>(sum) / static_cast<float>(NS));
    }
    WRITE(REPORT, "(/'     AVERAGE (RMS)',10X,6F12.4)", rms);
    RESULTS.rmsWeights(rms);
  }

  // Stimulus weights.
  if (stimulusWeights) {
    WRITE(REPORT, "(//' STIMULUS WEIGHTS'/27X,'DIMENSION'/5X,'STIMULUS',2X,'PLOT',I6,5I12)", dims);
    WRITE(REPORT, "(6X,'NUMBER',2X,'SYMBOL')");
    WRITE(REPORT, "(' ')");
    listRows(WT, 1, N, 0, false, NDIM);
    RESULTS.stimulusWeights(WSTIM, N, N, NDIM);
  }

  // Configuration and weight plots.
  if (PB.NPT != 0) {
    const bool negative = PB.NNC == 1;
    const float hmin = negative ? -kWeightMaxH : 0.0f, vmin = negative ? -kWeightMaxV : 0.0f;
    const int wmode = negative ? -kLetterPlot : kLetterPlot;
    const PlotLetters stimulusLetters = rectangular ? PlotLetters::columnsAndRows : PlotLetters::sequence;
    if (NDIM == 1) {
      PAGE(REPORT);
      WRITE(REPORT, "(A80/6X,'DERIVED STIMULUS CONFIGURATION'/6X,'ONE DIMENSIONAL PLOT')", TITLE);
      PLOTR(X.col(1), X.col(1), kPlotBound, kPlotBound, -kPlotBound, -kPlotBound, N, REPORT, kLetterPlot, N, stimulusLetters);
    }
    for (int j2 = 2; j2 <= NDIM; ++j2) {
      for (int j1 = 1; j1 < j2; ++j1) {
        plotTitlePair("(A80/6X,'DERIVED STIMULUS CONFIGURATION'/6X,'DIMENSION',I3,' (HORIZONTAL)  VS  DIMENSION',I3,' (VERTICAL)')", j1, j2);
        PLOTR(X.col(j1), X.col(j2), kPlotBound, kPlotBound, -kPlotBound, -kPlotBound, N, REPORT, kLetterPlot, N, stimulusLetters);
        if (subjectWeights) {
          plotTitlePair("(A80/6X,'DERIVED SUBJECT WEIGHTS'/6X,'DIMENSION',I3,' (HORIZONTAL)  VS  DIMENSION',I3,' (VERTICAL)')", j1, j2);
          PLOTR(WS.col(j1), WS.col(j2), kWeightMaxH, kWeightMaxV, hmin, vmin, NS, REPORT, wmode, NS);
        }
        if (stimulusWeights) {
          plotTitlePair("(A80/6X,'DERIVED STIMULUS WEIGHTS'/6X,'DIMENSION',I3,' (HORIZONTAL)  VS  DIMENSION',I3,' (VERTICAL)')", j1, j2);
          PLOTR(WT.col(j1), WT.col(j2), kWeightMaxH, kWeightMaxV, hmin, vmin, N, REPORT, wmode, N);
        }
      }
    }
  }

  // Optimally scaled data and the generalized post-processing.
  if (PB.NDT == 1 || PB.IGEN == 1) {
    Mat<float> W(WMAT, N);
    int p = 1;
    for (int k = 1; k <= NS; ++k) {
      if (PB.NDT == 1) {
        PAGE(REPORT);
        WRITE(REPORT, "(A80/6X,'OPTIMALLY SCALED DATA (DISPARITIES) ','    SUBJECT',I4)", TITLE, k);
        if (symmetric) {
          OUTS(disp.at(p), N, 1, 1, WMAT);
        } else {
          // The cells run row by row; the listing wants data rows as rows.
          const Vec<const float> cells(disp.at(p));
          for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) W(i, j) = cells(pairRow(i, j, N));
          OUTA(WMAT, N, -1);
        }
      }
      bool advanced = false;
      if (PB.IGEN == 1) {
        PAGE(REPORT);
        WRITE(REPORT, "(A80/1X,'GENERAL EUCLIDEAN MODEL:    SUBJECT',I4)", TITLE, k);
        const float* D = disp.at(p);
        if (symmetric) {
          for (int i = 1; i <= N; ++i) W(i, i) = 0.0f;
          for (int j = 2; j <= N; ++j)
            for (int i = 1; i <= j - 1; ++i) {
              W(i, j) = disp(p);
              W(j, i) = disp(p);
              ++p;
            }
          advanced = true;
          D = WMAT;
        }
        generalized(D, k);
      }
      if (!advanced) p += symmetric ? N * (N - 1) / 2 : N * N;
    }
  }

  // Fit plots.
  if (PB.NPT != 0) {
    PAGE(REPORT);
    WRITE(REPORT, "(A80/6X,'SCATTERGRAM (PLOT OF LINEAR FIT)'/6X,'DISTANCES (VERTICAL) VS DISPARITIES (HORIZONTAL)')", TITLE);
    WRITEU(SCRATCH12, std::span<const float>(DISP, static_cast<size_t>(NTOT)));
    REWIND(SCRATCH12);
    int L = NTOT;
    if (rectangular) {
      compact(DISP);
      L = compact(DIST);
    }
    fitPlot(DISP, DIST, L);

    // The observations as read.
    REWIND(SCRATCH13);
    int pos = 1;
    for (int k = 1; k <= NS; ++k)
      for (int i = symmetric ? 2 : 1; i <= N; ++i) {
        const int len = symmetric ? i - 1 : N;
        READU(SCRATCH13, std::span<float>(disp.at(pos), static_cast<size_t>(len)));
        pos += len;
      }

    const bool nonlinear = PB.NDEG != 1 || PB.NDTYP > 2;
    if (nonlinear) {
      if (rectangular) compact(DISP);
      const bool pooled = PB.NWC == 0 || (PB.NWC == 1 && NS == 1);
      if (pooled) {
        PAGE(REPORT);
        WRITE(REPORT, "(A80/6X,'PLOT OF NONLINEAR FIT'/6X,'DISTANCES (VERTICAL) VS OBSERVATIONS (HORIZONTAL)')", TITLE);
        fitPlot(DISP, DIST, L);
      }
      READU(SCRATCH12, std::span<float>(DIST, static_cast<size_t>(NTOT)));
      REWIND(SCRATCH12);
      if (rectangular) compact(DIST);
      if (pooled) {
        PAGE(REPORT);
        WRITE(REPORT, "(A80/6X,'PLOT OF TRANSFORMATION'/6X,'DISPARITIES (VERTICAL) VS OBSERVATIONS (HORIZONTAL)')", TITLE);
        fitPlot(DISP, DIST, L);
      }
      if (PB.NPT > 1 && !pooled) {
        int b = 1;
        if (PB.NWC == 1) {
          const int size = rectangular ? NROW * NCOL : NCELL;
          for (int k = 1; k <= NS; ++k, b += size) {
            PAGE(REPORT);
            WRITE(REPORT, "(A80/6X,'PLOT OF TRANSFORMATION     SUBJECT',I4/6X,'DISPARITIES (VERTICAL) VS OBSERVATIONS (HORIZONTAL)')", TITLE, k);
            fitPlot(disp.at(b), dist.at(b), size);
          }
        } else {
          const int rows = rectangular ? NROW : N;
          const int size = rectangular ? NCOL : N;
          for (int k = 1; k <= NS; ++k)
            for (int r = 1; r <= rows; ++r, b += size) {
              PAGE(REPORT);
              WRITE(REPORT, "(A80/6X,'PLOT OF TRANSFORMATION     SUBJECT',I4,', ROW',I4/6X,'DISPARITITES (VERTICAL) VS OBSERVATIONS',' (HORIZONTAL)')", TITLE, k, r);
              fitPlot(disp.at(b), dist.at(b), size);
            }
        }
      }
    }
  }

  // Punch output.
  if (PB.NPH >= 1) {
    WRITE(PUNCH, "('(6F13.9)')");
    for (int i = 1; i <= N; ++i) WRITE(PUNCH, "(6F13.9)", row(X, i, NDIM));
    if (subjectWeights) {
      WRITE(PUNCH, "('(6F13.9)')");
      for (int i = 1; i <= NS; ++i) WRITE(PUNCH, "(6F13.9)", row(WS, i, NDIM));
    }
    if (stimulusWeights) {
      WRITE(PUNCH, "('(6F13.9)')");
      for (int i = 1; i <= N; ++i) WRITE(PUNCH, "(6F13.9)", row(WT, i, NDIM));
    }
  }
  if (PB.NPH == 1) WPLOT(CONFIG, WSUBJ, WSTIM, PB.NWE, NDIM, N, NS);

  // Data for the next solution.
  if (K != PB.NSOL) {
    REWIND(SCRATCH11);
    READU(SCRATCH11, std::span<float>(DISP, static_cast<size_t>(NTOT)));
    READU(SCRATCH11, std::span<float>(DIST, static_cast<size_t>(NSQS)));
    REWIND(SCRATCH11);
  }

  // Flattened subject weights.
  if (subjectWeights) {
    const int NV = NDIM - 1;
    for (int i = 1; i <= NS; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= NDIM; ++j) sum += static_cast<double>(WS(i, j));
      const float s = static_cast<float>(sum);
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
      const float d = std::sqrt(static_cast<float>(ssq / NS));
      for (int i = 1; i <= NS; ++i) WS(i, j) = d > 0.0f ? WS(i, j) / d : 0.0f;
    }
    PAGE(REPORT);
    WRITE(REPORT, "(A80/6X,'FLATTENED SUBJECT WEIGHTS'//27X,'VARIABLE'/6X,'SUBJECT',3X,'PLOT',I6,5I12)", TITLE, fmt::indices(NV));
    WRITE(REPORT, "(6X,'NUMBER',2X,'SYMBOL')");
    for (int i = 1; i <= NS; ++i) WRITE(REPORT, kRow, i, letter(i), row(WS, i, NV));
    RESULTS.flattenedWeights(WSUBJ, NS, NS, NV);
    if (PB.NPT != 0) {
      if (NV == 1) {
        PAGE(REPORT);
        WRITE(REPORT, "(A80/6X,'FLATENNED SUBJECT WEIGHTS'/6X,'ONE VARIABLE PLOT')", TITLE);
        PLOTR(WS.col(1), WS.col(1), kPlotBound, kPlotBound, -kPlotBound, -kPlotBound, NS, REPORT, kLetterPlot, NS);
      }
      for (int j2 = 2; j2 <= NV; ++j2)
        for (int j1 = 1; j1 < j2; ++j1) {
          plotTitlePair("(A80/6X,'FLATTENED SUBJECT WEIGHTS'/6X,'VARIABLE',I3,'  (HORIZONTAL)  VS  VARIABLE',I3,'  (VERTICAL)')", j1, j2);
          PLOTR(WS.col(j1), WS.col(j2), kPlotBound, kPlotBound, -kPlotBound, -kPlotBound, NS, REPORT, kLetterPlot, NS);
        }
    }
  }
}

}  // namespace korvex
