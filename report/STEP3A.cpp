#include "report/STEP3A.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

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
  toSignedRoots(currentRun(), R.DISP.p, PB.NTOT);
  toSignedRoots(currentRun(), R.DIST.storage().p, PB.NTOT);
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

// One measured partition: its squared stress s.
struct Measured {
  Partition part;
  float s = 0.0f;
};

// The measures of a solution: overall, per matrix (matrix- and
// row-conditional data) and per row of a row stimulus (row-conditional).
struct FitTable {
  Fit overall;
  std::vector<Fit> matrices;
  struct Row {
    int matrix = 0, label = 0;
    Fit fit;
  };
  std::vector<Row> rows;
  std::vector<float> rowAverages;  // row-conditional: each point's row RSQ averaged over the matrices
  std::vector<Measured> measured;  // every partition that enters the overall figure, in cell order
};

// The cells a table is measured on: all of them (in place, as the
// iterations left them) or those that hold a datum.
struct Cells {
  const Regions& R;
  const std::vector<bool>* observed = nullptr;  // null: every cell
  std::vector<float> copy;                      // a partition's disparities, MISSING where no datum
};

// MSTRS on one partition: its squared stress s and q = 1 - r^2.
void measure(Cells& cells, const Partition& part, float& s, float& q) {
  const float* dist = cells.R.DIST.storage().at(part.first);
  if (cells.observed == nullptr) {
    MSTRS(part.length, cells.R.DISP.at(part.first), dist, s, q);
    return;
  }
  const float* disp = cells.R.DISP.at(part.first);
  cells.copy.assign(disp, disp + part.length);
  for (int k = 0; k < part.length; ++k)
    if (!(*cells.observed)[static_cast<size_t>(part.first - 1 + k)]) cells.copy[static_cast<size_t>(k)] = PB.MISSING;
  MSTRS(part.length, cells.copy.data(), dist, s, q);
}

FitTable unconditionalFit(Cells& cells) {
  FitTable t;
  forEachPartition([&](const Partition& part) {
    float s = 0.0f, q = 0.0f;
    measure(cells, part, s, q);
    t.overall = {std::sqrt(s), 1.0f - q};
    t.measured.push_back({part, s});
  });
  return t;
}

// The measures of every matrix, each in its own fixed order: with a run
// of several threads the matrices are measured in its threads (each piece
// with a copy of its own), then summed in matrix order.
FitTable matrixFits(Cells& cells) {
  const int NS = PB.NS;
  FitTable t;
  std::vector<Partition> parts;
  forEachPartition([&](const Partition& part) { parts.push_back(part); });
  std::vector<float> ss(parts.size(), 0.0f), qs(parts.size(), 0.0f);
  const int count = static_cast<int>(parts.size());
  splitLoopReadingRun(currentRun(), 1, count, 20.0 * PB.NCELL, [&](int first, int last) {
    Cells own{cells.R, cells.observed, {}};
    for (int p = first; p <= last; ++p)
      measure(own, parts[p - 1], ss[static_cast<size_t>(p - 1)], qs[static_cast<size_t>(p - 1)]);
  });
  float sumS = 0.0f, sumQ = 0.0f;
  for (const Partition& part : parts) {
    const float s = ss[static_cast<size_t>(part.number - 1)], q = qs[static_cast<size_t>(part.number - 1)];
    sumS += s;
    sumQ += q;
    t.matrices.push_back({std::sqrt(s), 1.0f - q});
    t.measured.push_back({part, s});
  }
  t.overall = {std::sqrt(sumS / static_cast<float>(NS)), 1.0f - sumQ / static_cast<float>(NS)};
  return t;
}

// Row-conditional data: the rows of every matrix; only the rows of row
// stimuli carry data when the data are rectangular.
FitTable rowFits(Cells& cells, bool rectangular) {
  const int N = PB.N, NCOL = PB.NCOL;
  const int rows = rectangular ? PB.NROW : N;
  FitTable t;
  std::vector<float> rowSums(static_cast<size_t>(N), 0.0f);
  float sumS = 0.0f, sumQ = 0.0f, sumSk = 0.0f, sumQk = 0.0f;
  forEachPartition([&](const Partition& part) {
    const int k = part.matrix, i = part.row;
    if (i == 1) sumSk = sumQk = 0.0f;
    if (!(rectangular && i <= NCOL)) {
      float s = 0.0f, q = 0.0f;
      measure(cells, part, s, q);
      sumSk += s;
      sumQk += q;
      const float rho = 1.0f - q;
      rowSums[static_cast<size_t>(i - 1)] += rho;
      t.rows.push_back({k, rectangular ? i - NCOL : i, {std::sqrt(s), rho}});
      t.measured.push_back({part, s});
    }
    if (i < N) return;
    sumS += sumSk;
    sumQ += sumQk;
    t.matrices.push_back({std::sqrt(sumSk / static_cast<float>(rows)), 1.0f - sumQk / static_cast<float>(rows)});
  });
  for (const float sum : rowSums) t.rowAverages.push_back(sum / static_cast<float>(PB.NS));
  const float RNS = static_cast<float>(rows * PB.NS);
  t.overall = {std::sqrt(sumS / RNS), 1.0f - sumQ / RNS};
  return t;
}

FitTable fitTable(Cells& cells, bool rectangular) {
  if (unconditional(PB)) return unconditionalFit(cells);
  if (matrixConditional(PB)) return matrixFits(cells);
  return rowFits(cells, rectangular);
}

// The listing of a table; the screen gets what it gets of the listed
// figures when screenToo is set.
void listFits(const FitTable& t, bool rectangular, bool screenToo) {
  const int NS = PB.NS;
  TableLine table;
  if (unconditional(PB)) {
    stressLine(t.overall.stress, t.overall.rsq, screenToo);
  } else if (matrixConditional(PB)) {
    if (NS != 1) WRITE(REPORT, "(4('   MATRIX     STRESS      RSQ '))");
    for (int k = 1; k <= NS && NS != 1; ++k)
      table.put(k, t.matrices[static_cast<size_t>(k - 1)].stress, t.matrices[static_cast<size_t>(k - 1)].rsq);
    table.finish();
    if (NS != 1) {
      WRITE(REPORT, "(/'   OVERALL',F10.3,F9.3/)", t.overall.stress, t.overall.rsq);
      overallSentence(t.overall.stress, t.overall.rsq, false);
    } else {
      stressLine(t.overall.stress, t.overall.rsq, screenToo);
    }
  } else {
    size_t r = 0;
    for (int k = 1; k <= NS; ++k) {
      WRITE(REPORT, "(' MATRIX',I4/)", k);
      if (rectangular) WRITE(REPORT, "(' ROW STIMULI')");
      WRITE(REPORT, "(4('  STIMULUS    STRESS      RSQ '))");
      for (; r < t.rows.size() && t.rows[r].matrix == k; ++r) table.put(t.rows[r].label, t.rows[r].fit.stress, t.rows[r].fit.rsq);
      table.finish();
      const Fit& m = t.matrices[static_cast<size_t>(k - 1)];
      WRITE(REPORT, "(/'   OVERALL',F10.3,F9.3/)", m.stress, m.rsq);
    }
    if (NS == 1) return;
    WRITE(REPORT, "(/' AVERAGED OVER MATRICES')");
    if (rectangular) {
      WRITE(REPORT, "(/'  ROW STIMULUS  RSQ')");
    } else {
      WRITE(REPORT, "(/'  STIMULUS',6X,'RSQ')");
    }
    for (int i = 1; i <= PB.N; ++i) {
      if (rectangular && i <= PB.NCOL) continue;
      WRITE(REPORT, "(T5,I3,F13.3,F9.3)", rectangular ? i - PB.NCOL : i, t.rowAverages[static_cast<size_t>(i - 1)]);
    }
    overallSentence(t.overall.stress, t.overall.rsq, screenToo);
  }
}

// A table to the results collector.
void collectFits(const FitTable& t, bool rectangular, FitCells which) {
  if (!RESULTS.active()) return;
  for (size_t k = 0; k < t.matrices.size() && matrixConditional(PB); ++k)
    RESULTS.fit(static_cast<int>(k) + 1, 0, t.matrices[k].stress, t.matrices[k].rsq, which);
  if (rowConditional(PB)) {
    size_t r = 0;
    for (int k = 1; k <= PB.NS; ++k) {
      for (; r < t.rows.size() && t.rows[r].matrix == k; ++r)
        RESULTS.fit(k, t.rows[r].label, t.rows[r].fit.stress, t.rows[r].fit.rsq, which);
      RESULTS.fit(k, 0, t.matrices[static_cast<size_t>(k - 1)].stress, t.matrices[static_cast<size_t>(k - 1)].rsq,
                  which);
    }
    for (int i = 1; i <= PB.N && PB.NS != 1; ++i)
      if (!(rectangular && i <= PB.NCOL))
        RESULTS.rowAverage(rectangular ? i - PB.NCOL : i, t.rowAverages[static_cast<size_t>(i - 1)], which);
  }
  RESULTS.fit(0, 0, t.overall.stress, t.overall.rsq, which);
}

// The regions the normalization and the final listing take from the listed
// fit: the RSQ of every matrix and the averaged RSQ of every row.
void keepFitRegions(const Regions& R, const FitTable& t) {
  if (unconditional(PB)) return;
  for (size_t k = 0; k < t.matrices.size(); ++k) R.fitPerMatrix(static_cast<int>(k) + 1) = t.matrices[k].rsq;
  if (!rowConditional(PB)) return;
  for (size_t i = 0; i < t.rowAverages.size(); ++i) R.fitPerStimulus(static_cast<int>(i) + 1) = t.rowAverages[i];
}

// The data vector as the data reader left it (MISSING in missing cells).
std::vector<float> dataVector() {
  std::vector<float> data(static_cast<size_t>(PB.NTOT));
  rewindUnit(SCRATCH11);
  const bool read = readRecord(SCRATCH11, std::span<float>(data));
  rewindUnit(SCRATCH11);
  if (!read) {
    const std::string reason[] = {"THE DATA VECTOR CANNOT BE READ BACK FROM SCRATCH UNIT 11."};
    fatalError("COMPUTATIONS TERMINATED.", reason);
  }
  return data;
}

// Each point's share of the observed-cell misfit, and its share within each
// matrix's misfit (see SolutionResults::stressPerPoint): a cell of partition
// p with squared residual e enters as e * s_p / (sum of e over p) / P, s_p
// the squared stress of p and P the number of measured partitions, so the
// shares of all points add up to the squared overall stress (unconditional
// data: the shares of the plain sum of squared residuals).
void collectStressPerPoint(const Regions& R, const FitTable& t, const std::vector<bool>& observed) {
  const int N = PB.N, NS = PB.NS;
  const Vec<const float> H = R.DISP, D = R.DIST.storage();
  std::vector<double> share(static_cast<size_t>(N), 0.0), bySubject(static_cast<size_t>(N * NS), 0.0);
  const auto isObserved = [&](int c) { return observed.empty() || observed[static_cast<size_t>(c - 1)]; };
  const auto residual = [&](int c) {
    const double e = static_cast<double>(H(c)) - static_cast<double>(D(c));
    return e * e;
  };
  for (const Measured& m : t.measured) {
    double sum = 0.0;
    for (int c = m.part.first; c <= m.part.last(); ++c)
      if (isObserved(c)) sum += residual(c);
    if (!(sum > 0.0)) continue;
    const double weight = static_cast<double>(m.s) / sum / static_cast<double>(t.measured.size()) / 2.0;
    CellCursor at(m.part.first);
    for (int c = m.part.first; c <= m.part.last(); ++c, at.advance()) {
      if (!isObserved(c)) continue;
      const double x = weight * residual(c);
      for (const int point : {at->row, at->column}) {
        share[static_cast<size_t>(point - 1)] += x;
        bySubject[static_cast<size_t>((point - 1) * NS + at->matrix - 1)] += x;
      }
    }
  }
  const auto percents = [](const std::vector<double>& v, size_t from, size_t stride, size_t n) {
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) total += v[from + i * stride];
    std::vector<float> p(n, 0.0f);
    for (size_t i = 0; i < n && total > 0.0; ++i) p[i] = static_cast<float>(100.0 * v[from + i * stride] / total);
    return p;
  };
  RESULTS.stressPerPoint(percents(share, 0, 1, static_cast<size_t>(N)));
  if (!hasSubjectWeights(PB)) return;
  std::vector<float> table(static_cast<size_t>(N * NS));  // NS x N by columns
  for (int k = 1; k <= NS; ++k) {
    const std::vector<float> p = percents(bySubject, static_cast<size_t>(k - 1), static_cast<size_t>(NS), static_cast<size_t>(N));
    for (int i = 1; i <= N; ++i) table[static_cast<size_t>((i - 1) * NS + k - 1)] = p[static_cast<size_t>(i - 1)];
  }
  RESULTS.stressPerPointBySubject(table.data(), NS, NS, N);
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
  Cells all{R, nullptr, {}};
  const FitTable listed = fitTable(all, rectangular);
  listFits(listed, rectangular, true);
  keepFitRegions(R, listed);
  collectFits(listed, rectangular, FitCells::All);
  // The listed figures count the cells without a datum as fitted; the fit
  // over the cells that hold data follows them where the two differ.
  const bool unobserved = hasUnobservedCells();
  if (unobserved || RESULTS.active()) {
    const std::vector<bool> observed = unobserved ? observedCells(dataVector()) : std::vector<bool>{};
    Cells data{R, unobserved ? &observed : nullptr, {}};
    const FitTable fit = unobserved ? fitTable(data, rectangular) : listed;
    if (unobserved) {
      WRITE(REPORT, "(/' OBSERVED CELLS ONLY: THE SAME MEASURES OVER THE CELLS THAT HOLD DATA'/)");
      listFits(fit, rectangular, false);
    }
    collectFits(fit, rectangular, FitCells::Observed);
    if (RESULTS.active()) {
      RESULTS.fitCells(R.DISP.p, R.DIST.storage().p, PB.NTOT);
      collectStressPerPoint(R, fit, observed);
    }
  }

  normalize(R, listed.overall.rsq);
  requestFinalPass(R.NOBSP);
  static_cast<void>(DISTP(R));  // the final pass measures nothing
  HITR();
}

}  // namespace korvex
