#include "report/STEP3A.h"

#include <cmath>
#include <string>

#include "iterate/DISTP.h"
#include "iterate/MSTRS.h"
#include "iterate/NORMW.h"
#include "iterate/NORMX.h"
#include "report/SROOT.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/units.h"
#include "core/view.h"

namespace korvex {

namespace {

// The stress tables pack four entries of (I3,F13.3,F9.3) into one line of
// 120 columns; entry e goes to columns 30c+5 ... 30c+29 with c = (e-1) mod 4.
class TableLine {
 public:
  void put(int entry, float stress, float rsq) {
    c_ = (entry - 1) % 4;
    const std::vector<std::string> rec = fmt::write(fmt::cached("(I3,F13.3,F9.3)"),
                                                    std::vector<fmt::Item>{fmt::item(entry), fmt::item(stress), fmt::item(rsq)});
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

void stressLine(float stress, float rsq, bool screenToo) {
  constexpr std::string_view line = "(' STRESS = ',F5.3,'      RSQ = ',F5.3)";
  if (screenToo) {
    reportAndScreen(line, stress, rsq);
  } else {
    WRITE(REPORT, line, stress, rsq);
  }
}

void overallSentence(float stress, float rsq, bool screenToo) {
  constexpr std::string_view sentence = "(/' OVERALL STRESS =',F6.3,' AND RSQ =',F6.3)";
  if (screenToo) {
    reportAndScreen(sentence, stress, rsq);
  } else {
    WRITE(REPORT, sentence, stress, rsq);
  }
}

}  // namespace

void STEP3A(int* ORDER, int* TIEBLK, int* TIEEND, float* DISP, float* DIST, float* WORK, float* WMAT, float* CONFIG, float* WSUBJ, float* WSTIM, int* NCATP, int* NOBSP, float* LOC20, float* LOC21) {
  const int N = PB.N, NS = PB.NS, NCOL = PB.NCOL, NCELL = PB.NCELL, NTOT = PB.NTOT;
  const bool rectangular = PB.NSIM > 3;
  Vec<float> disp(DISP), dist(DIST), rsqMatrix(LOC20), rsqRow(LOC21);

  // Distance scale.
  for (int c = 1; c <= NTOT; ++c) {
    disp(c) = SROOT(disp(c));
    dist(c) = SROOT(dist(c));
  }

  // Headings.
  const int formula = rectangular ? 2 : 1;
  WRITE(REPORT,
        "(////' STRESS AND SQUARED CORRELATION (RSQ) IN DISTANCES'//' RSQ VALUES ARE THE PROPORTION OF VARIANCE OF THE SCALED DATA ','(DISPARITIES) IN THE PARTITION'/' (ROW, MATRIX, OR ENTIRE DATA)',' WHICH IS ACCOUNTED FOR BY THEIR CORRESPONDING DISTANCES.')");
  WRITE(REPORT, "(/' KRUSKAL''S STRESS FORMULA',I2,' IS USED.'/)", formula);
  CLEAR();
  WRITE(CONSOLE, "(/' STRESS AND SQUARED CORRELATION (RSQ) IN DISTANCES'/)");

  float RSQ = 0.0f;
  float STRESS = 0.0f;
  TableLine table;
  if (PB.NWC == 0) {
    float s = 0.0f, q = 0.0f;
    MSTRS(NTOT, DISP, DIST, s, q);
    STRESS = std::sqrt(s);
    RSQ = 1.0f - q;
    stressLine(STRESS, RSQ, true);
  } else if (PB.NWC == 1) {
    if (NS != 1) WRITE(REPORT, "(4('   MATRIX     STRESS      RSQ '))");
    float sumS = 0.0f, sumQ = 0.0f;
    for (int k = 1; k <= NS; ++k) {
      const int b = (k - 1) * NCELL + 1;
      float s = 0.0f, q = 0.0f;
      MSTRS(NCELL, disp.at(b), dist.at(b), s, q);
      sumS += s;
      sumQ += q;
      rsqMatrix(k) = 1.0f - q;
      RESULTS.fit(k, 0, std::sqrt(s), rsqMatrix(k));
      if (NS != 1) table.put(k, std::sqrt(s), rsqMatrix(k));
    }
    table.finish();
    RSQ = 1.0f - sumQ / static_cast<float>(NS);
    STRESS = std::sqrt(sumS / static_cast<float>(NS));
    if (NS != 1) {
      WRITE(REPORT, "(/'   OVERALL',F10.3,F9.3/)", STRESS, RSQ);
      overallSentence(STRESS, RSQ, false);
    } else {
      stressLine(STRESS, RSQ, true);
    }
  } else {
    const int R = rectangular ? PB.NROW : N;
    for (int i = 1; i <= N; ++i) rsqRow(i) = 0.0f;
    float sumS = 0.0f, sumQ = 0.0f;
    for (int k = 1; k <= NS; ++k) {
      const int b = (k - 1) * NCELL + 1;
      WRITE(REPORT, "(' MATRIX',I4/)", k);
      if (rectangular) WRITE(REPORT, "(' ROW STIMULI')");
      WRITE(REPORT, "(4('  STIMULUS    STRESS      RSQ '))");
      float sumSk = 0.0f, sumQk = 0.0f;
      for (int i = 1; i <= N; ++i) {
        if (rectangular && i <= NCOL) continue;
        const int o = b + (i - 1) * N;
        float s = 0.0f, q = 0.0f;
        MSTRS(N, disp.at(o), dist.at(o), s, q);
        sumSk += s;
        sumQk += q;
        const float rho = 1.0f - q;
        rsqRow(i) += rho;
        const int label = rectangular ? i - NCOL : i;
        table.put(label, std::sqrt(s), rho);
        RESULTS.fit(k, label, std::sqrt(s), rho);
      }
      table.finish();
      sumS += sumSk;
      sumQ += sumQk;
      rsqMatrix(k) = 1.0f - sumQk / static_cast<float>(R);
      const float stressK = std::sqrt(sumSk / static_cast<float>(R));
      WRITE(REPORT, "(/'   OVERALL',F10.3,F9.3/)", stressK, rsqMatrix(k));
      RESULTS.fit(k, 0, stressK, rsqMatrix(k));
    }
    const float RNS = static_cast<float>(R * NS);
    RSQ = 1.0f - sumQ / RNS;
    STRESS = std::sqrt(sumS / RNS);
    if (NS != 1) {
      WRITE(REPORT, "(/' AVERAGED OVER MATRICES')");
      if (rectangular) {
        WRITE(REPORT, "(/'  ROW STIMULUS  RSQ')");
      } else {
        WRITE(REPORT, "(/'  STIMULUS',6X,'RSQ')");
      }
      for (int i = 1; i <= N; ++i) {
        rsqRow(i) = rsqRow(i) / static_cast<float>(NS);
        if (rectangular && i <= NCOL) continue;
        const int label = rectangular ? i - NCOL : i;
        WRITE(REPORT, "(T5,I3,F13.3,F9.3)", label, rsqRow(i));
        RESULTS.rowAverage(label, rsqRow(i));
      }
      overallSentence(STRESS, RSQ, true);
    }
  }

  RESULTS.fit(0, 0, STRESS, RSQ);

  // Normalization, with the RSQ values as the target lengths of the weights.
  NORMX(CONFIG, WSUBJ, WSTIM, N, NS, PB.NDIM, PB.NWE);
  if (PB.NWE == 1 || PB.NWE == 3) NORMW(WSUBJ, NS, PB.NDIM, RSQ, LOC20, PB.NWC == 0 ? 1 : 0);
  if (PB.NWE >= 2) NORMW(WSTIM, N, PB.NDIM, RSQ, LOC21, PB.NWC == 2 ? 0 : 1);

  // Final disparities of the normalized solution.
  REQFIN(NOBSP);
  DISTP(WSUBJ, CONFIG, DISP, DIST, WORK, ORDER, TIEBLK, TIEEND, WMAT, NCATP, WSTIM, NOBSP);
  HITR();
}

}  // namespace korvex
