#include "init/STEP2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/partitions.h"
#include "core/precision.h"
#include "core/row_format.h"
#include "core/run.h"
#include "core/units.h"
#include "core/view.h"
#include "core/workers.h"
#include "init/INIT.h"
#include "init/INSWM.h"
#include "kernels/BLOC2.h"
#include "kernels/CJEIG.h"
#include "kernels/SHEL9.h"
#include "scaling/DISTP.h"

namespace korvex {

namespace {
constexpr int kStartFromIdentity = 1;
constexpr float kIterationZeroThreshold = 0.5f;
constexpr std::array<int, kMaxDimensions> kDimensionNumbers = {1, 2, 3, 4, 5, 6};

bool isRead(int option) { return option >= 2; }
bool isRectangular() { return rectangular(PB); }
bool anyReadOption() {
  return readsInitial(PB.INITX) || readsInitial(PB.INITW) || readsInitial(PB.INITWS) || readsInitial(PB.INITXC);
}
bool configurationIsRead() { return isRead(PB.INITX) && (!isRectangular() || isRead(PB.INITXC)); }

// Whether STEP2 stops after the first disparities instead of writing the
// iteration-0 line and computing the start again from the disparities.
bool skipsSecondComputation(int formula) {
  return formula == 2 || (model(PB) == ModelCode::simpleEuclidean && PB.SSTRESS < kIterationZeroThreshold) ||
         anyReadOption();
}

std::span<const int> dimensionNumbers() { return std::span<const int>(kDimensionNumbers.data(), PB.NDIM); }

// The next given block instead of one from the deck; false when the problem
// was not given as values.
bool readGivenBlock(const Mat<float>& A, int first, int last, const std::string& block) {
  Run& run = currentRun();
  if (run.given == nullptr) return false;
  const std::size_t k = run.givenCursor.block++;
  const GivenRows none;
  const GivenRows& rows = k < run.given->initialBlocks.size() ? run.given->initialBlocks[k] : none;
  std::size_t next = 0;
  for (int j = first; j <= last; ++j) {
    const IoResult r = takeGivenRow(rows, next, A, j, PB.NDIM);
    if (!r.ok()) inputError(r, block + ", ROW " + numberText(j - first + 1));
  }
  return true;
}

// One block from the deck: a format card, then rows first ... last of A,
// NDIM values each, every row starting on a new record. A value that is not
// finite or beyond 1.0E15 in magnitude is refused as a data value would be.
void readBlock(const Mat<float>& A, int first, int last, const std::string& block) {
  if (readGivenBlock(A, first, last, block)) return;
  const IoResult card = READ(DECK, "(A80)", PB.FMT);
  if (!card.ok()) inputError(card, block + ", FORMAT CARD");
  const fmt::Format f = rowFormat(card, PB.NDIM, block + ", FORMAT CARD");
  for (int j = first; j <= last; ++j) {
    const std::string what = block + ", ROW " + numberText(j - first + 1);
    const IoResult r = READ(DECK, f, row(A, j, PB.NDIM));
    if (!r.ok()) inputError(r, what);
    for (int a = 1; a <= PB.NDIM; ++a)
      if (unusableValue(A(j, a))) refuseValue(r, what, a, A(j, a));
  }
}

void setToOne(const Mat<float>& A, int rows) {
  for (int a = 1; a <= PB.NDIM; ++a)
    for (int j = 1; j <= rows; ++j) A(j, a) = 1.0f;
}

// Shifts the weights by min(0, their smallest) and scales them to the sum of
// squares NDIM * rows.
void shiftAndScale(const Mat<float>& A, int rows) {
  const int NDIM = PB.NDIM;
  float m = 0.0f;
  for (int a = 1; a <= NDIM; ++a)
    for (int j = 1; j <= rows; ++j) m = std::min(m, A(j, a));
  if (m != 0.0f) {
    for (int a = 1; a <= NDIM; ++a)
      for (int j = 1; j <= rows; ++j) A(j, a) = A(j, a) - m;
  }
  double squares = 0.0;
  for (int a = 1; a <= NDIM; ++a)
    for (int j = 1; j <= rows; ++j) squares += dbl(A(j, a)) * dbl(A(j, a));
  if (!(squares > 0.0)) {
    setToOne(A, rows);
    return;
  }
  const double f = std::sqrt(static_cast<double>(NDIM) * rows / squares);
  for (int a = 1; a <= NDIM; ++a)
    for (int j = 1; j <= rows; ++j) A(j, a) = static_cast<float>(dbl(A(j, a)) * f);
}

// Matrix k of DIST double-centred in place (c: room for its N column
// means), listed when `listed`; returns the sum of squares of its scalar
// products.
double centred(const Arr3<float>& D, int k, int N, float* c, bool listed) {
  const double rN = 1.0 / N;
  const double rNSQ = 1.0 / (static_cast<double>(N) * N);
  double total = 0.0;
  for (int j = 1; j <= N; ++j) {
    double S = 0.0;
    for (int i = 1; i <= N; ++i) S += dbl(D(i, j, k));
    c[j - 1] = static_cast<float>(S * rN);
    total += S;
  }
  const double g = total * rNSQ;
  if (listed) WRITE(REPORT, "(' SCALAR PRODUCTS FOR SUBJECT',I4)", k);
  const Mat<const float> Dk = D.slice(k);
  double s = 0.0;
  for (int j = 2; j <= N; ++j) {
    for (int i = 1; i <= j - 1; ++i) {
      const float b = static_cast<float>(-0.5 * (dbl(D(i, j, k)) - dbl(c[j - 1]) - dbl(c[i - 1]) + g));
      D(i, j, k) = b;
      D(j, i, k) = b;
      s += dbl(b) * dbl(b) + dbl(b) * dbl(b);
    }
    const float bjj = static_cast<float>(dbl(c[j - 1]) - 0.5 * (dbl(D(j, j, k)) + g));
    D(j, j, k) = bjj;
    s += dbl(bjj) * dbl(bjj);
    if (listed) WRITE(REPORT, "(15F8.2)", row(Dk, j, j));
  }
  const float b11 = static_cast<float>(dbl(c[0]) - 0.5 * (dbl(D(1, 1, k)) + g));
  D(1, 1, k) = b11;
  s += dbl(b11) * dbl(b11);
  return s;
}

// Matrix k of DIST times f, kept symmetric.
void scaled(const Arr3<float>& D, int k, int N, double f) {
  for (int i = 1; i <= N; ++i) {
    for (int j = i; j <= N; ++j) {
      D(j, i, k) = static_cast<float>(dbl(D(j, i, k)) * f);
      D(i, j, k) = D(j, i, k);
    }
  }
}

// Double-centred scalar products of every matrix in DIST, normalized, and
// their average B in WMAT. The matrices are centred and scaled each on its
// own (in the run's threads when nothing is listed); the sums across them
// (of the squares, and B cell by cell) run in matrix order.
void scalarProducts(const Regions& R) {
  const int N = PB.N, NS = PB.NS;
  const Arr3<float> D = R.DIST;
  const Mat<float> B = R.WMAT.mat(N, N);
  // The pieces in threads read nothing of the parameter block.
  const bool listed = PB.IDEBUG > 0;
  const bool byMatrix = PB.ICOND != 0;
  const double perMatrix = static_cast<double>(PB.NSQ), overall = static_cast<double>(PB.NSQS);
  auto factor = [](double target, double squares) { return squares > 0.0 ? std::sqrt(target / squares) : 1.0; };
  auto eachMatrix = [&](auto body) {
    if (listed) {
      body(1, NS);  // the listings keep their order
      return;
    }
    splitLoop(currentRun(), 1, NS, 8.0 * N * N, body);
  };

  std::vector<double> squares(static_cast<size_t>(NS) + 1, 0.0);
  eachMatrix([&](int first, int last) {
    std::vector<float> c(static_cast<size_t>(N));
    for (int k = first; k <= last; ++k) {
      squares[static_cast<size_t>(k)] = centred(D, k, N, c.data(), listed);
      if (byMatrix) {
        if (listed) WRITE(REPORT, "(' IN STEP2: T = ',F20.7)", squares[static_cast<size_t>(k)]);
        scaled(D, k, N, factor(perMatrix, squares[static_cast<size_t>(k)]));
      }
    }
  });
  if (!byMatrix) {
    double t = 0.0;
    for (int k = 1; k <= NS; ++k) t += squares[static_cast<size_t>(k)];
    const double f = factor(overall, t);
    eachMatrix([&](int first, int last) {
      for (int k = first; k <= last; ++k) scaled(D, k, N, f);
    });
  }
  const double rNS = 1.0 / NS;
  splitLoop(currentRun(), 1, N, 2.0 * N * NS, [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      for (int j = i; j <= N; ++j) {
        float b = 0.0f;
        for (int k = 1; k <= NS; ++k) b = b + D(j, i, k);
        B(j, i) = static_cast<float>(dbl(b) * rNS);
      }
    }
  });
  for (int i = 1; i <= N; ++i)
    for (int j = i + 1; j <= N; ++j) B(i, j) = B(j, i);
}

// Configuration and weights of the model from B (and the B_k).
void modelStart(const Regions& R) {
  const int N = PB.N, NS = PB.NS, NDIM = PB.NDIM;
  const Mat<float> X = R.CONFIG, W = R.WSUBJ, S = R.WSTIM;
  const Vec<float> u = R.dimensionWeights;

  if (hasSubjectWeights(PB)) {
    INIT(R);
    shiftAndScale(W, NS);
    if (model(PB) == ModelCode::indscal) {
      setToOne(S, N);
      return;
    }
    for (int a = 1; a <= NDIM; ++a) {
      double sum = 0.0;
      for (int j = 1; j <= NS; ++j) sum += dbl(W(j, a));
      u(a) = static_cast<float>(sum / NS);
    }
  } else {
    CJEIG(R.WMAT.p, R.CONFIG.p, R.groupSpace.p, N, NDIM + 1, R.normalMatrix.p, R.WSTIM.p, R.itemWork.p,
          kStartFromIdentity, PB.MDIM1, &currentRun());
    const Vec<const float> E = R.itemWork;
    for (int a = 1; a <= NDIM; ++a) {
      const double e = std::sqrt(std::fabs(dbl(E(a))));
      for (int i = 1; i <= N; ++i) X(i, a) = static_cast<float>(dbl(X(i, a)) * e);
    }
    setToOne(S, N);
    setToOne(W, NS);
    if (model(PB) == ModelCode::simpleEuclidean) return;
    for (int a = 1; a <= NDIM; ++a) u(a) = 1.0f;
  }

  // The asymmetric models: stimulus weights from the summed data.
  const Mat<float> DS = R.DSUM;
  for (int j = 1; j <= N; ++j) DS(j, j) = 0.0f;
  if (symmetric(PB)) {
    for (int j = 1; j <= N; ++j)
      for (int i = 1; i <= j; ++i) DS(i, j) = DS(j, i);
  }
  INSWM(R);
  shiftAndScale(S, N);
}

// The reads that follow a computation (or replace it).
void readOptions(const Regions& R) {
  const int N = PB.N, NS = PB.NS, NCOL = PB.NCOL;
  const Mat<float> X = R.CONFIG;
  if (isRead(PB.INITX)) {
    if (isRectangular())
      readBlock(X, NCOL + 1, N, "INITIAL ROW STIMULUS COORDINATES");
    else
      readBlock(X, 1, N, "INITIAL CONFIGURATION");
  }
  if (isRead(PB.INITXC) && isRectangular()) readBlock(X, 1, NCOL, "INITIAL COLUMN STIMULUS COORDINATES");
  const Mat<float> W = R.WSUBJ;
  if (isRead(PB.INITW))
    readBlock(W, 1, NS, "INITIAL SUBJECT WEIGHTS");
  else if (isRead(PB.INITX))
    setToOne(W, NS);
  const Mat<float> S = R.WSTIM;
  if (isRead(PB.INITWS))
    readBlock(S, 1, N, "INITIAL STIMULUS WEIGHTS");
  else if (isRead(PB.INITX))
    setToOne(S, N);
}

void printAndPunch(const Regions& R) {
  const int N = PB.N, NS = PB.NS, NCOL = PB.NCOL, NDIM = PB.NDIM;
  const Mat<const float> X = R.CONFIG, W = R.WSUBJ, S = R.WSTIM;
  if (!computesInitial(PB.INITX) || !computesInitial(PB.INITW) || !computesInitial(PB.INITWS) ||
      !computesInitial(PB.INITXC)) {
    PAGE(REPORT);
    WRITE(REPORT, "(' INITIAL CONFIGURATION'//)");
  }
  if (!computesInitial(PB.INITX) || !computesInitial(PB.INITXC)) {
    WRITE(REPORT, "(' INITIAL STIMULUS SPACE'/T29,'DIMENSION'/5X,'STIMULUS',6I12)", dimensionNumbers());
    if (isRectangular()) WRITE(REPORT, "(/'      COLUMN')");
    for (int j = 1; j <= N; ++j) {
      int label = j;
      if (isRectangular() && j > NCOL) label = j - NCOL;
      if (isRectangular() && j == NCOL + 1) WRITE(REPORT, "(/' ',8X,'ROW')");
      WRITE(REPORT, "(I11,5X,6F12.4)", label, row(X, j, NDIM));
    }
  }
  if (!computesInitial(PB.INITW)) {
    WRITE(REPORT, "(/' INITIAL SUBJECT WEIGHTS'/T29,'DIMENSION'/5X,'SUBJECT',6I12)", dimensionNumbers());
    for (int j = 1; j <= NS; ++j) WRITE(REPORT, "(I11,5X,6F12.4)", j, row(W, j, NDIM));
  }
  if (!computesInitial(PB.INITWS)) {
    WRITE(REPORT, "(/' INITIAL STIMULUS WEIGHTS'/T29,'DIMENSION'/5X,'STIMULUS',6I12)", dimensionNumbers());
    for (int j = 1; j <= N; ++j) WRITE(REPORT, "(I11,5X,6F12.4)", j, row(S, j, NDIM));
  }
  if (punchOption(PB) == Punch::initialAndDerived) {
    WRITE(PUNCH, "('(6F13.9)')");
    for (int j = 1; j <= N; ++j) WRITE(PUNCH, "(6F13.9)", row(X, j, NDIM));
    if (hasSubjectWeights(PB)) {
      WRITE(PUNCH, "('(6F13.9)')");
      for (int j = 1; j <= NS; ++j) WRITE(PUNCH, "(6F13.9)", row(W, j, NDIM));
    }
    if (hasStimulusWeights(PB)) {
      WRITE(PUNCH, "('(6F13.9)')");
      for (int j = 1; j <= N; ++j) WRITE(PUNCH, "(6F13.9)", row(S, j, NDIM));
    }
  }
}

void historyHeading(int formula) {
  PAGE(REPORT);
  WRITE(REPORT, "(A80//' ITERATION HISTORY FOR THE',I2,'  DIMENSIONAL SOLUTION')", PB.TITLE, PB.NDIM);
  CLEAR();
  constexpr const char* heading =
      "(' SSTRESS (IN SQUARED DISTANCES) FORMULA',I2,' IS USED.'///6X,'ITERATION',6X,'SSTRESS',6X,'IMPROVEMENT'/)";
  reportAndScreen(heading, formula);
}

// The sort order of an ordinal partition of L cells after offset o: the
// data are sorted as keys in DIST (read as a cell vector). Each partition
// is sorted in its own cells, so with a run the partitions are sorted in
// its threads; a partition alone is sorted in the threads of `run`.
void sortPartition(const Regions& R, int o, int L, Run* run) {
  const Vec<int> order = R.ORDER;
  const Vec<float> key = R.DIST.storage();
  const Vec<const float> data = R.DISP;
  for (int i = 1; i <= L; ++i) {
    order(o + i) = i;
    key(o + i) = data(o + i);
  }
  if (run != nullptr) {
    SHEL9(key.at(o + 1), order.at(o + 1), L, *run);
  } else {
    SHEL9(key.at(o + 1), order.at(o + 1), L);
  }
}

// The tie blocks of sorted partition p, after those of the partitions
// before it.
void tieBlocks(const Regions& R, int p, int o, int L) {
  const Vec<const float> key = R.DIST.storage();
  const Vec<int> tieEnd = R.TIEEND;
  if (p > 1) tieEnd(p) = tieEnd(p - 1);
  BLOC2(key.at(o + 1), R.TIEBLK.at(1), tieEnd(p), L);
}

void ordinalPartitions(const Regions& R) {
  std::vector<Partition> parts;
  forEachPartition([&](const Partition& t) { parts.push_back(t); });
  const int count = static_cast<int>(parts.size());
  const double cells = static_cast<double>(PB.NTOT) / count;
  if (count == 1) {
    sortPartition(R, parts[0].first - 1, parts[0].length, &currentRun());
  } else {
    splitLoop(currentRun(), 1, count, 4.0 * cells * std::log2(cells + 2.0), [&](int first, int last) {
      for (int p = first; p <= last; ++p) sortPartition(R, parts[p - 1].first - 1, parts[p - 1].length, nullptr);
    });
  }
  for (const Partition& t : parts) tieBlocks(R, t.number, t.first - 1, t.length);
}

// Category codes of one nominal partition of L cells after offset o (the
// distinct values are collected in DIST, read as a cell vector); returns the
// number of categories, the missing-data category included.
int nominalPartition(const Regions& R, int o, int L, bool hasMissing) {
  constexpr int kMissingFlag = 1;
  constexpr int kMissingCode = -1;
  const Vec<int> order = R.ORDER;
  const Vec<const float> data = R.DISP;
  const Vec<float> values = R.DIST.storage();
  int c = 0;
  for (int i = o + 1; i <= o + L; ++i) {
    if (order(i) == kMissingFlag) {
      order(i) = kMissingCode;
      continue;
    }
    int h = 1;
    while (h <= c && values(h) != data(i)) ++h;
    if (h > c) {
      c = c + 1;
      values(c) = data(i);
    }
    order(i) = h;
  }
  if (hasMissing) {
    c = c + 1;
    for (int i = o + 1; i <= o + L; ++i)
      if (order(i) == kMissingCode) order(i) = c;
  }
  return c;
}

// The partitions of the data for the optimal scaling: for ordinal data their
// sorted order and tie blocks, for nominal data their category codes (NCAT,
// or NCATP per partition). Other data types have nothing to prepare.
void partitions(const Regions& R) {
  R.TIEEND(1) = 1;  // the tie-block table starts empty: the next free word is 1
  if (level(PB) == MeasurementLevel::ordinal) {
    ordinalPartitions(R);
  } else if (level(PB) == MeasurementLevel::nominal) {
    forEachPartition([&](const Partition& t) {
      if (unconditional(PB)) {
        PB.NCAT = nominalPartition(R, t.first - 1, t.length, PB.NOBS != t.length);
        return;
      }
      const int nobs = R.NOBSP(t.matrix, t.column());
      R.NCATP(t.matrix, t.column()) = nominalPartition(R, t.first - 1, t.length, nobs != t.length);
    });
  }
}

// DIST (N x N x NS) from the disparities in cell order, made symmetric; the
// matrices in the run's threads (each reads its own cells).
void distFromDisparities(const Regions& R) {
  const int N = PB.N, NS = PB.NS;
  const bool symmetricData = symmetric(PB);
  const Arr3<float> D = R.DIST;
  const Vec<const float> h = R.DISP;
  const int cellsPerMatrix = symmetricData ? N * (N - 1) / 2 : N * N;
  splitLoop(currentRun(), 1, NS, 3.0 * N * N, [&](int first, int last) {
    for (int k = first; k <= last; ++k) {
      int next = (k - 1) * cellsPerMatrix;
      if (symmetricData) {
        for (int j = 1; j <= N; ++j) D(j, j, k) = 0.0f;
        for (int j = 2; j <= N; ++j)
          for (int i = 1; i <= j - 1; ++i) {
            ++next;
            D(j, i, k) = h(next);
            D(i, j, k) = h(next);
          }
      } else {
        for (int j = 1; j <= N; ++j)
          for (int i = 1; i <= N; ++i) D(j, i, k) = h(++next);
        for (int j = 1; j <= N; ++j)
          for (int i = 1; i <= j; ++i) {
            D(j, i, k) = 0.5f * (D(j, i, k) + D(i, j, k));
            D(i, j, k) = D(j, i, k);
          }
      }
    }
  });
}

// The first disparities and, for square data started without read options,
// the iteration-0 line and a second start computed from the disparities.
void secondStart(const Regions& R, int formula) {
  if (model(PB) == ModelCode::simpleEuclidean && level(PB) == MeasurementLevel::ratio) return;
  PB.SSTRESS = DISTP(R).sstress;
  if (skipsSecondComputation(formula)) return;
  reportAndScreen("(10X,'0',2X,F15.5)", PB.SSTRESS);
  // The second computation is the last thing done: no reads, listings or
  // partitions follow it.
  distFromDisparities(R);
  scalarProducts(R);
  modelStart(R);
}
}  // namespace

void STEP2(const Regions& R, int K) {
  PB.NDIM = PB.MDIM1 - K;
  PB.SSTOLD = PB.MISSING;
  const int formula = isRectangular() ? 2 : 1;

  // The start: computed, read, or computed and then partly read over.
  if (!configurationIsRead()) {
    scalarProducts(R);
    modelStart(R);
  }
  readOptions(R);
  printAndPunch(R);
  historyHeading(formula);
  // The partitions of the optimal scaling stay from the first solution on.
  if (K == 1) partitions(R);
  secondStart(R, formula);
}

}  // namespace korvex
