#include "scaling/DISTP.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/partitions.h"
#include "core/run.h"
#include "core/units.h"
#include "core/workers.h"
#include "scaling/CATSES.h"
#include "scaling/LENGTH.h"
#include "scaling/LINT.h"
#include "scaling/MSTRS.h"
#include "scaling/POLYF.h"
#include "scaling/PRS.h"
#include "scaling/SES.h"
#include "scaling/TRS.h"

namespace korvex {

namespace {

// What the scaling of one partition needs beyond its cells.
struct Scaled {
  Partition part;
  int nobs = 0;           // observed cells (first in the sort order)
  int ncat = 0;           // categories (nominal data)
  bool dataless = false;  // a column-stimulus row of row-conditional rectangular data
  int diagonal() const { return part.first + part.row - 1; }  // the row's diagonal cell
};

// The views and switches of one call.
struct Pass {
  const Regions& R;
  Vec<float> DISP;
  Vec<const float> DIST;  // the squared distances as a cell vector
  Vec<float> WORK;
  bool finalPass = false;
  bool linearInterval = false;
  float fill(int c) const { return finalPass ? DIST(c) : PB.MISSING; }
};

// The final-pass request is cleared on entry; returns whether it was made.
bool takeFinalPassRequest(const Mat<int>& NOBSP) {
  const bool requested = NOBSP(1, 1) < 0;
  if (requested) NOBSP(1, 1) = unconditional(PB) ? 0 : -NOBSP(1, 1);
  return requested;
}

// The model's squared distance of points i and j in matrix m, summed over
// the dimensions in double precision. The asymmetric models round the
// squared difference to single precision before weighting it.
struct DistanceModel {
  Mat<const float> W, X, S;
  int NDIM;
  ModelCode code;
  double operator()(int i, int j, int m) const {
    double d = 0.0;
    for (int a = 1; a <= NDIM; ++a) {
      const double diff = static_cast<double>(X(i, a)) - static_cast<double>(X(j, a));
      if (code == ModelCode::simpleEuclidean) {
        d += diff * diff;
      } else if (code == ModelCode::indscal) {
        d += static_cast<double>(W(m, a)) * diff * diff;
      } else {
        const float t = static_cast<float>(diff * diff);
        d += static_cast<double>(W(m, a)) * static_cast<double>(S(i, a)) * static_cast<double>(t);
      }
    }
    return d;
  }
};

// The squared distances of every used cell, in cell order, into DIST and a
// copy into WORK (unless the data vector takes WORK next), each stored once
// in single precision. Every cell is its own sum: the rows of the matrices
// are split among the run's threads.
void squaredDistances(const Regions& R, bool copyToWork) {
  const Vec<float> DIST = R.DIST.storage();
  const Vec<float> WORK = R.WORK;
  const bool symmetric = korvex::symmetric(PB);
  const int N = PB.N, NS = PB.NS, NCELL = PB.NCELL;
  const DistanceModel distance{R.WSUBJ, R.CONFIG, R.WSTIM, PB.NDIM, model(PB)};
  const int rows = symmetric ? N - 1 : N;  // rows with cells in each matrix
  splitLoop(currentRun(), 1, NS * rows, 3.0 * distance.NDIM * N, [&](int first, int last) {
    for (int item = first; item <= last; ++item) {
      const int m = (item - 1) / rows + 1;
      const int i = (item - 1) % rows + (symmetric ? 2 : 1);
      const int jmax = symmetric ? i - 1 : N;
      int k = (m - 1) * NCELL + (symmetric ? (i - 1) * (i - 2) / 2 : (i - 1) * N);
      for (int j = 1; j <= jmax; ++j) {
        ++k;
        DIST(k) = static_cast<float>(distance(i, j, m));
        if (copyToWork) WORK(k) = DIST(k);
      }
    }
  });
}

// The data vector of the interval and ratio fits, from record 1 of unit 11;
// squared unless the linear interval fit works on the raw data. The vector
// is kept in the run from the last call while the unit has not been written
// since, so the iterations of a solution read and square it once.
void dataFromScratch(const Vec<float>& WORK, bool linearInterval) {
  const ParameterBlock& P = PB;
  DataVectorCache& kept = currentRun().dataVector;
  const std::uint64_t version = scratchVersion(SCRATCH11);
  const auto n = static_cast<std::size_t>(P.NTOT);
  if (version != 0 && kept.version == version && kept.linearInterval == linearInterval && kept.values.size() == n) {
    std::copy(kept.values.begin(), kept.values.end(), WORK.at(1));
    rewindUnit(SCRATCH11);
    return;
  }
  rewindUnit(SCRATCH11);
  const bool read = readRecord(SCRATCH11, std::span<float>(WORK.at(1), n));
  rewindUnit(SCRATCH11);
  if (!read) {
    const std::string reason[] = {"THE DATA VECTOR CANNOT BE READ BACK FROM SCRATCH UNIT 11."};
    fatalError("COMPUTATIONS TERMINATED.", reason);
  }
  if (!linearInterval)
    for (int k = 1; k <= P.NTOT; ++k)
      if (WORK(k) != P.MISSING) WORK(k) = WORK(k) * WORK(k);
  kept.version = version;
  kept.linearInterval = linearInterval;
  kept.values.assign(WORK.at(1), WORK.at(1) + n);
}

// The missing cells of an ordinal partition (last in its sort order).
void ordinalMissingFill(const Pass& s, const Scaled& t) {
  const int b = t.part.first;
  for (int q = t.nobs + 1; q <= t.part.length; ++q) {
    const int c = b - 1 + s.R.ORDER(b - 1 + q);
    s.DISP(c) = s.fill(c);
  }
}

// The missing cells of a nominal partition (the last category).
void nominalMissingFill(const Pass& s, const Scaled& t) {
  for (int c = t.part.first; c <= t.part.last(); ++c)
    if (s.R.ORDER(c) == t.ncat) s.DISP(c) = s.fill(c);
}

// run: given when the partition is scaled alone on the run's own thread,
// whose threads then sort its tie blocks and walk its monotone regression
// in segments.
void ordinalScale(const Pass& s, const Scaled& t, Run* run) {
  const Regions& R = s.R;
  const int b = t.part.first, L = t.part.length;
  if (t.dataless) {
    if (L > t.nobs) {
      s.DISP(t.diagonal()) = 0.0f;
      ordinalMissingFill(s, t);
    }
    return;
  }
  if (!keepsTies(PB)) {
    // The partition's own disparity cells hold the sort keys: TRS writes
    // them next and reads nothing of them first.
    const Vec<float> keys = s.DISP.sub(b, L);
    if (run != nullptr) {
      PRS(R.ORDER.sub(b, L), R.TIEBLK, s.DIST.sub(b, L), t.nobs, keys, R.TIEEND, t.part.number, *run);
    } else {
      PRS(R.ORDER.sub(b, L), R.TIEBLK, s.DIST.sub(b, L), t.nobs, keys, R.TIEEND, t.part.number);
    }
  } else {
    SES(R.ORDER.sub(b, L), R.TIEBLK, s.WORK.sub(b, L), t.nobs, R.TIEEND, t.part.number);
  }
  if (run != nullptr) {
    TRS(s.WORK.sub(b, L), s.DISP.sub(b, L), R.ORDER.sub(b, L), t.nobs, *run);
  } else {
    TRS(s.WORK.sub(b, L), s.DISP.sub(b, L), R.ORDER.sub(b, L), t.nobs);
  }
  if (t.part.length > t.nobs) ordinalMissingFill(s, t);
}

void nominalScale(const Pass& s, const Scaled& t) {
  const bool fillMissing = t.nobs != t.part.length && keepsTies(PB);
  if (t.dataless) {
    if (fillMissing) {
      s.DISP(t.diagonal()) = 0.0f;
      nominalMissingFill(s, t);
    }
    return;
  }
  const int b = t.part.first;
  CATSES(s.DIST.at(b), s.DISP.at(b), s.R.ORDER.at(b), t.part.length, s.WORK.at(1), t.ncat);
  if (fillMissing) nominalMissingFill(s, t);
}

void intervalScale(const Pass& s, const Scaled& t) {
  const int b = t.part.first, L = t.part.length;
  const bool rowWithoutFit = rowConditional(PB) && (t.dataless || t.nobs <= 1);
  if (rowWithoutFit) {
    for (int c = b; c <= t.part.last(); ++c) s.DISP(c) = s.DIST(c);
    return;
  }
  if (s.linearInterval) {
    LINT(s.DISP.at(b), s.DIST.at(b), L, s.WORK.at(b));
  } else {
    float A[kPolynomialOrder * kPolynomialOrder] = {};
    float C[kPolynomialOrder] = {};
    POLYF(s.DISP.at(b), s.DIST.at(b), L, s.WORK.at(b), A, C, PB.NDEG, PB.INTCPT, t.nobs);
  }
  if (s.finalPass)
    for (int c = b; c <= t.part.last(); ++c)
      if (s.DISP(c) == PB.MISSING) s.DISP(c) = s.DIST(c);
}

// The partition with its counts from the per-partition regions.
Scaled scaledPartition(const Regions& R, const Partition& part) {
  Scaled t;
  t.part = part;
  if (unconditional(PB)) {
    t.nobs = PB.NOBS;
    t.ncat = PB.NCAT;
    return t;
  }
  t.nobs = R.NOBSP(part.matrix, part.column());
  t.ncat = level(PB) == MeasurementLevel::nominal ? R.NCATP(part.matrix, part.column()) : 0;
  t.dataless = rectangular(PB) && part.row >= 1 && part.row <= PB.NCOL;
  return t;
}

// The number of partitions that can carry data, over which SSTRESS averages.
double partitionsWithData() {
  if (matrixConditional(PB)) return PB.NS;
  const int rows = rectangular(PB) ? PB.N - PB.NCOL : PB.N;
  return static_cast<double>(rows) * PB.NS;
}

// Whether the scaling of each partition touches only its own cells and
// cannot end the run: ordinal data, with either approach to ties (the
// nominal fit counts in a shared work space, the linear fit may write a
// warning, and a polynomial fit of data all equal ends the run with a
// message, which only the run's own thread may write).
bool partitionsScaleApart(const ParameterBlock& P) { return level(P) == MeasurementLevel::ordinal; }

}  // namespace

ScalingFit DISTP(const Regions& R) {
  const ParameterBlock& P = PB;
  const Pass s{
      R, R.DISP, R.DIST.storage(), R.WORK, takeFinalPassRequest(R.NOBSP), linearTransformation(P) && P.INTCPT == 1};

  ScalingFit fit;
  const bool dataInWork = metric(P);
  squaredDistances(R, !dataInWork);
  if (dataInWork) dataFromScratch(s.WORK, s.linearInterval);

  // The partitions are scaled and their stresses summed in partition
  // order; where a partition's scaling uses no work space shared with the
  // others and writes nothing but its own cells, the partitions are scaled
  // in the run's threads first, each value kept, and summed after.
  std::vector<Scaled> scaled;
  forEachPartition([&](const Partition& part) { scaled.push_back(scaledPartition(R, part)); });
  const int count = static_cast<int>(scaled.size());
  std::vector<float> stress(scaled.size(), 0.0f), q(scaled.size(), 0.0f);
  const bool apart = count > 1 && partitionsScaleApart(P);
  auto scale = [&](int p) {
    const Scaled& t = scaled[static_cast<std::size_t>(p - 1)];
    if (level(P) == MeasurementLevel::ordinal)
      ordinalScale(s, t, count == 1 ? &currentRun() : nullptr);
    else if (level(P) == MeasurementLevel::nominal)
      nominalScale(s, t);
    else
      intervalScale(s, t);
    if (s.finalPass) return;
    LENGTH(s.DIST.at(t.part.first), s.DISP.at(t.part.first), t.part.length);
    MSTRS(t.part.length, s.DISP.at(t.part.first), s.DIST.at(t.part.first), stress[p - 1], q[p - 1]);
  };
  if (apart) {
    const double workPerPartition = 40.0 * static_cast<double>(P.NTOT) / count;
    splitLoopReadingRun(currentRun(), 1, count, workPerPartition, [&](int first, int last) {
      for (int p = first; p <= last; ++p) scale(p);
    });
  } else {
    for (int p = 1; p <= count; ++p) scale(p);
  }
  if (s.finalPass) return fit;
  double sumS = 0.0;
  for (int p = 1; p <= count; ++p) {
    sumS += static_cast<double>(stress[p - 1]);
    fit.rsqc = q[p - 1];
  }
  fit.sstress = static_cast<float>(unconditional(P) ? std::sqrt(sumS) : std::sqrt(sumS / partitionsWithData()));
  return fit;
}

}  // namespace korvex
