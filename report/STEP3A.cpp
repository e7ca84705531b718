#include "report/STEP3A.h"

#include <cmath>
#include <string>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/partitions.h"
#include "core/regions.h"
#include "core/results.h"
#include "core/units.h"
#include "core/view.h"
#include "listing/signed_root.h"
#include "model/NORMW.h"
#include "model/NORMX.h"
#include "scaling/DISTP.h"
#include "scaling/MSTRS.h"
#include "core/run.h"

namespace korvex {

namespace {

// The stress tables pack four entries of (I3,F13.3,F9.3) into one line of
// 120 columns; entry e goes to columns 30c+5 ... 30c+29 with c = (e-1) mod 4.
class TableLine {
 public:
  void put(int entry, float stress, float rsq) {
    c_ = (entry - 1) % 4;
    const std::vector<std::string> rec = fmt::write(
        constantFormat("(I3,F13.3,F9.3)"), std::vector<fmt::Item>{fmt::item(entry), fmt::item(stress), fmt::item(rsq)});
    buf_.replace(static_cast<size_t>(30 * c_ + 4), 25, rec.front(), 0, 25);
    if (c_ == 3) WRITE(REPORT, "(A)", buf_);
  }
  // Writes the part of the last line that holds entries (29 blanks when the
  // table had none) and blanks the buffer for the next table.
  void finish() {
    if (c_ != 3) {
      const std::string part = buf_.substr(0, static_cast<size_t>(30 * c_ + 29));
      WRITE(REPORT, "(A)", part);
    }
    buf_.assign(120, ' ');
    c_ = 0;
  }

 private:
  std::string buf_ = std::string(120, ' ');
  int c_ = 0;
};

// A fit of stress and RSQ to the report, and then to the screen as well
// when asked.
void fitLine(std::string_view format, float stress, float rsq, bool screenToo) {
  if (screenToo) {
    reportAndScreen(format, stress, rsq);
  } else {
    WRITE(REPORT, format, stress, rsq);
  }
}

void stressLine(float stress, float rsq, bool screenToo) {
  fitLine("(' STRESS = ',F5.3,'      RSQ = ',F5.3)", stress, rsq, screenToo);
}

void overallSentence(float stress, float rsq, bool screenToo) {
  fitLine("(/' OVERALL STRESS =',F6.3,' AND RSQ =',F6.3)", stress, rsq, screenToo);
}

struct Fit {
  float stress = 0.0f;
  float rsq = 0.0f;
};

void toDistanceScale(const Regions& R) {
  const Vec<float> disp = R.DISP, dist = R.DIST.storage();
  for (int c = 1; c <= PB.NTOT; ++c) {
    disp(c) = signedRoot(disp(c));
    dist(c) = signedRoot(dist(c));
  }
}

void headings(bool rectangular) {
  const int formula = rectangular ? 2 : 1;
  WRITE(REPORT,
        "(////' STRESS AND SQUARED CORRELATION (RSQ) IN DISTANCES'//' RSQ VALUES ARE THE PROPORTION OF VARIANCE OF THE "
        "SCALED DATA ','(DISPARITIES) IN THE PARTITION'/' (ROW, MATRIX, OR ENTIRE DATA)',' WHICH IS ACCOUNTED FOR BY "
        "THEIR CORRESPONDING DISTANCES.')");
  WRITE(REPORT, "(/' KRUSKAL''S STRESS FORMULA',I2,' IS USED.'/)", formula);
  CLEAR();
  WRITE(CONSOLE, "(/' STRESS AND SQUARED CORRELATION (RSQ) IN DISTANCES'/)");
}

// MSTRS on one partition: its squared stress s and q = 1 - r^2.
void measure(const Regions& R, const Partition& part, float& s, float& q) {
  MSTRS(part.length, R.DISP.at(part.first), R.DIST.storage().at(part.first), s, q);
}

Fit unconditionalFit(const Regions& R) {
  Fit fit;
  forEachPartition([&](const Partition& part) {
    float s = 0.0f, q = 0.0f;
    measure(R, part, s, q);
    fit = {std::sqrt(s), 1.0f - q};
  });
  stressLine(fit.stress, fit.rsq, true);
  return fit;
}

Fit matrixFits(const Regions& R, TableLine& table) {
  const int NS = PB.NS;
  if (NS != 1) WRITE(REPORT, "(4('   MATRIX     STRESS      RSQ '))");
  float sumS = 0.0f, sumQ = 0.0f;
  forEachPartition([&](const Partition& part) {
    const int k = part.matrix;
    float s = 0.0f, q = 0.0f;
    measure(R, part, s, q);
    sumS += s;
    sumQ += q;
    R.fitPerMatrix(k) = 1.0f - q;
    RESULTS.fit(k, 0, std::sqrt(s), R.fitPerMatrix(k));
    if (NS != 1) table.put(k, std::sqrt(s), R.fitPerMatrix(k));
  });
  table.finish();
  const Fit fit{std::sqrt(sumS / static_cast<float>(NS)), 1.0f - sumQ / static_cast<float>(NS)};
  if (NS != 1) {
    WRITE(REPORT, "(/'   OVERALL',F10.3,F9.3/)", fit.stress, fit.rsq);
    overallSentence(fit.stress, fit.rsq, false);
  } else {
    stressLine(fit.stress, fit.rsq, true);
  }
  return fit;
}

// The row RSQ values averaged over the matrices, listed for more than one
// matrix.
void rowAverages(const Regions& R, bool rectangular) {
  const int N = PB.N, NCOL = PB.NCOL;
  WRITE(REPORT, "(/' AVERAGED OVER MATRICES')");
  if (rectangular) {
    WRITE(REPORT, "(/'  ROW STIMULUS  RSQ')");
  } else {
    WRITE(REPORT, "(/'  STIMULUS',6X,'RSQ')");
  }
  for (int i = 1; i <= N; ++i) {
    R.fitPerStimulus(i) = R.fitPerStimulus(i) / static_cast<float>(PB.NS);
    if (rectangular && i <= NCOL) continue;
    const int label = rectangular ? i - NCOL : i;
    WRITE(REPORT, "(T5,I3,F13.3,F9.3)", label, R.fitPerStimulus(i));
    RESULTS.rowAverage(label, R.fitPerStimulus(i));
  }
}

// Row-conditional data: a table of the rows of every matrix; only the rows
// of row stimuli carry data when the data are rectangular.
Fit rowFits(const Regions& R, TableLine& table, bool rectangular) {
  const int N = PB.N, NCOL = PB.NCOL;
  const int rows = rectangular ? PB.NROW : N;
  for (int i = 1; i <= N; ++i) R.fitPerStimulus(i) = 0.0f;
  float sumS = 0.0f, sumQ = 0.0f, sumSk = 0.0f, sumQk = 0.0f;
  forEachPartition([&](const Partition& part) {
    const int k = part.matrix, i = part.row;
    if (i == 1) {
      WRITE(REPORT, "(' MATRIX',I4/)", k);
      if (rectangular) WRITE(REPORT, "(' ROW STIMULI')");
      WRITE(REPORT, "(4('  STIMULUS    STRESS      RSQ '))");
      sumSk = sumQk = 0.0f;
    }
    if (!(rectangular && i <= NCOL)) {
      float s = 0.0f, q = 0.0f;
      measure(R, part, s, q);
      sumSk += s;
      sumQk += q;
      const float rho = 1.0f - q;
      R.fitPerStimulus(i) += rho;
      const int label = rectangular ? i - NCOL : i;
      table.put(label, std::sqrt(s), rho);
      RESULTS.fit(k, label, std::sqrt(s), rho);
    }
    if (i < N) return;
    table.finish();
    sumS += sumSk;
    sumQ += sumQk;
    R.fitPerMatrix(k) = 1.0f - sumQk / static_cast<float>(rows);
    const float stressK = std::sqrt(sumSk / static_cast<float>(rows));
    WRITE(REPORT, "(/'   OVERALL',F10.3,F9.3/)", stressK, R.fitPerMatrix(k));
    RESULTS.fit(k, 0, stressK, R.fitPerMatrix(k));
  });
  const float RNS = static_cast<float>(rows * PB.NS);
  const Fit fit{std::sqrt(sumS / RNS), 1.0f - sumQ / RNS};
  if (PB.NS != 1) {
    rowAverages(R, rectangular);
    overallSentence(fit.stress, fit.rsq, true);
  }
  return fit;
}

// The configuration and weights in their standard scale, with the RSQ
// values as the target lengths of the weights.
void normalize(const Regions& R, float RSQ) {
  const int N = PB.N, NS = PB.NS, NDIM = PB.NDIM;
  NORMX(R.CONFIG.col(1), R.WSUBJ.col(1), R.WSTIM.col(1), N, NS, NDIM, PB.NWE);
  // The fit regions may be empty where the conditionality does not use them.
  if (hasSubjectWeights(PB)) NORMW(R.WSUBJ.col(1), NS, NDIM, RSQ, R.fitPerMatrix.p, unconditional(PB) ? 1 : 0);
  if (hasStimulusWeights(PB)) NORMW(R.WSTIM.col(1), N, NDIM, RSQ, R.fitPerStimulus.p, rowConditional(PB) ? 0 : 1);
}

}  // namespace

void STEP3A(const Regions& R) {
  const bool rectangular = korvex::rectangular(PB);
  toDistanceScale(R);
  headings(rectangular);
  TableLine table;
  Fit fit;
  if (unconditional(PB))
    fit = unconditionalFit(R);
  else if (matrixConditional(PB))
    fit = matrixFits(R, table);
  else
    fit = rowFits(R, table, rectangular);
  RESULTS.fit(0, 0, fit.stress, fit.rsq);

  normalize(R, fit.rsq);
  requestFinalPass(R.NOBSP);
  static_cast<void>(DISTP(R));  // the final pass measures nothing
  HITR();
}

}  // namespace korvex
