#include "iterate/DISTP.h"

#include <cmath>
#include <span>
#include <string>

#include "iterate/CATSES.h"
#include "iterate/LENGTH.h"
#include "iterate/LINT.h"
#include "iterate/MSTRS.h"
#include "iterate/POLYF.h"
#include "iterate/PRS.h"
#include "iterate/SES.h"
#include "iterate/TRS.h"
#include "core/work_area.h"
#include "core/parameters.h"
#include "core/units.h"
#include "core/view.h"

namespace korvex {

namespace {

// One partition of the cell vectors: first cell b, L cells, nobs observed,
// number p (the index of its tie-block pointer), ncat categories (nominal).
struct Partition {
  int b = 1, L = 0, nobs = 0, p = 1, ncat = 0;
  bool dataless = false;  // a column-stimulus row of row-conditional rectangular data
  int diagonal = 0;       // cell number of the row's diagonal cell (row partitions)
};

// The model's squared distances of every used cell, in cell order, into DIST
// and a copy into WORK: each summed over the dimensions in double precision
// and stored once in single precision. The asymmetric models round the
// squared difference to single precision before weighting it.
void squaredDistances(const float* WSUBJp, const float* CONFIGp, const float* WSTIMp, float* DISTp, float* WORKp) {
  const ParameterBlock& P = PB;
  const int N = P.N, r = P.NDIM;
  Mat<const float> W(WSUBJp, P.NS);
  Mat<const float> X(CONFIGp, N);
  Mat<const float> S(WSTIMp, N);
  Vec<float> DIST(DISTp);
  Vec<float> WORK(WORKp);
  const bool symmetric = P.NSIM <= 1;
  int k = 0;
  for (int m = 1; m <= P.NS; ++m) {
    for (int i = symmetric ? 2 : 1; i <= N; ++i) {
      const int jmax = symmetric ? i - 1 : N;
      for (int j = 1; j <= jmax; ++j) {
        double d = 0.0;
        for (int a = 1; a <= r; ++a) {
          const double diff = static_cast<double>(X(i, a)) - static_cast<double>(X(j, a));
          if (P.NWE == 0) {
            d += diff * diff;
          } else if (P.NWE == 1) {
            d += static_cast<double>(W(m, a)) * diff * diff;
          } else {
            const float t = static_cast<float>(diff * diff);
            d += static_cast<double>(W(m, a)) * static_cast<double>(S(i, a)) * static_cast<double>(t);
          }
        }
        ++k;
        DIST(k) = static_cast<float>(d);
        WORK(k) = DIST(k);
      }
    }
  }
}

// The data vector of the interval and ratio fits, from record 1 of unit 11;
// squared unless the linear interval fit works on the raw data.
void dataFromScratch(float* WORKp, bool linearInterval) {
  const ParameterBlock& P = PB;
  Vec<float> WORK(WORKp);
  REWIND(SCRATCH11);
  const bool read = READU(SCRATCH11, std::span<float>(WORKp, static_cast<size_t>(P.NTOT)));
  REWIND(SCRATCH11);
  if (!read) {
    const std::string reason[] = {"THE DATA VECTOR CANNOT BE READ BACK FROM SCRATCH UNIT 11."};
    FATALERR("COMPUTATIONS TERMINATED.", reason);
  }
  if (linearInterval) return;
  for (int k = 1; k <= P.NTOT; ++k)
    if (WORK(k) != P.MISSING) WORK(k) = WORK(k) * WORK(k);
}

}  // namespace

void DISTP(const float* WSUBJ, const float* CONFIG, float* DISPp, float* DISTp, float* WORKp, int* ORDERp, const int* TIEBLK, const int* TIEEND, float* SORTKEY, const int* NCATPp, const float* WSTIM, int* NOBSPp) {
  ParameterBlock& P = PB;
  const int N = P.N, NS = P.NS;
  const float MISSING = P.MISSING;
  Vec<float> DISP(DISPp);
  Vec<const float> DIST(DISTp);
  Vec<float> WORK(WORKp);
  Vec<int> ORDER(ORDERp);
  Mat<int> NOBSP(NOBSPp, NS);
  Mat<const int> NCATP(NCATPp, NS);

  const bool finalPass = NOBSP(1, 1) < 0;
  if (finalPass) NOBSP(1, 1) = P.NWC == 0 ? 0 : -NOBSP(1, 1);

  P.SSTRESS = 0.0f;
  const bool linearInterval = P.NDEG == 1 && P.INTCPT == 1;
  const bool rectangular = P.NSIM >= 4;
  auto fill = [&](int c) { return finalPass ? DIST(c) : MISSING; };

  squaredDistances(WSUBJ, CONFIG, WSTIM, DISTp, WORKp);
  if (P.NDTYP <= 2) dataFromScratch(WORKp, linearInterval);

  // The primary approach sorts a tie block in SORTKEY (region WMAT); a
  // partition longer than the region sorts in its own slice of DISP.
  const int sortRoom = REGSIZ(3);
  float A[POLYF_ORDER * POLYF_ORDER] = {};
  float C[POLYF_ORDER] = {};
  double sumS = 0.0;

  auto ordinalMissingFill = [&](const Partition& t) {
    for (int q = t.nobs + 1; q <= t.L; ++q) {
      const int c = t.b - 1 + ORDER(t.b - 1 + q);
      DISP(c) = fill(c);
    }
  };
  auto nominalMissingFill = [&](const Partition& t) {
    for (int c = t.b; c <= t.b + t.L - 1; ++c)
      if (ORDER(c) == t.ncat) DISP(c) = fill(c);
  };
  auto copyDistances = [&](const Partition& t) {
    for (int c = t.b; c <= t.b + t.L - 1; ++c) DISP(c) = DIST(c);
  };

  auto scale = [&](const Partition& t) {
    if (P.NDTYP == 3) {
      if (t.dataless) {
        if (t.L > t.nobs) {
          DISP(t.diagonal) = 0.0f;
          ordinalMissingFill(t);
        }
        return;
      }
      if (P.NPS != 1) {
        float* keys = t.L > sortRoom ? DISP.at(t.b) : SORTKEY;
        PRS(ORDER.at(t.b), TIEBLK, DIST.at(t.b), t.nobs, keys, TIEEND, t.p);
      } else {
        SES(ORDER.at(t.b), TIEBLK, WORK.at(t.b), t.nobs, TIEEND, t.p);
      }
      TRS(WORK.at(t.b), DISP.at(t.b), ORDER.at(t.b), t.nobs);
      if (t.L > t.nobs) ordinalMissingFill(t);
      return;
    }
    if (P.NDTYP == 4) {
      const bool fillMissing = t.nobs != t.L && P.NPS == 1;
      if (t.dataless) {
        if (fillMissing) {
          DISP(t.diagonal) = 0.0f;
          nominalMissingFill(t);
        }
        return;
      }
      CATSES(DIST.at(t.b), DISP.at(t.b), ORDER.at(t.b), t.L, WORKp, t.ncat);
      if (fillMissing) nominalMissingFill(t);
      return;
    }
    const bool rowWithoutFit = P.NWC == 2 && (t.dataless || t.nobs <= 1);
    if (rowWithoutFit) {
      copyDistances(t);
      return;
    }
    if (linearInterval)
      LINT(DISP.at(t.b), DIST.at(t.b), t.L, WORK.at(t.b));
    else
      POLYF(DISP.at(t.b), DIST.at(t.b), t.L, WORK.at(t.b), A, C, P.NDEG, P.INTCPT, t.nobs);
    if (finalPass)
      for (int c = t.b; c <= t.b + t.L - 1; ++c)
        if (DISP(c) == MISSING) DISP(c) = DIST(c);
  };

  auto process = [&](const Partition& t) {
    scale(t);
    if (finalPass) return;
    float s = 0.0f, q = 0.0f;
    LENGTH(DIST.at(t.b), DISP.at(t.b), t.L);
    MSTRS(t.L, DISP.at(t.b), DIST.at(t.b), s, q);
    sumS += static_cast<double>(s);
    P.RSQC = q;
  };

  const bool nominal = P.NDTYP == 4;
  if (P.NWC == 0) {
    Partition t;
    t.b = 1;
    t.L = P.NTOT;
    t.nobs = P.NOBS;
    t.p = 1;
    t.ncat = P.NCAT;
    process(t);
    if (finalPass) return;
    P.SSTRESS = static_cast<float>(std::sqrt(sumS));
    return;
  }
  if (P.NWC == 1) {
    for (int m = 1; m <= NS; ++m) {
      Partition t;
      t.b = (m - 1) * P.NCELL + 1;
      t.L = P.NCELL;
      t.nobs = NOBSP(m, 1);
      t.p = m;
      t.ncat = nominal ? NCATP(m, 1) : 0;
      process(t);
    }
    P.SSTRESS = static_cast<float>(std::sqrt(sumS / NS));
    return;
  }
  for (int m = 1; m <= NS; ++m) {
    for (int i = 1; i <= N; ++i) {
      Partition t;
      t.b = (m - 1) * P.NCELL + (i - 1) * N + 1;
      t.L = N;
      t.nobs = NOBSP(m, i);
      t.p = (m - 1) * N + i;
      t.ncat = nominal ? NCATP(m, i) : 0;
      t.dataless = rectangular && i <= P.NCOL;
      t.diagonal = t.b + i - 1;
      process(t);
    }
  }
  const int R = rectangular ? N - P.NCOL : N;
  P.SSTRESS = static_cast<float>(std::sqrt(sumS / (static_cast<double>(R) * NS)));
}

}  // namespace korvex
