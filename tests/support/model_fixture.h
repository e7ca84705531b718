// A small model-step fixture on real data: configuration, weights and a
// target laid out as the iteration lays them out, and the squared-distance
// loss that every model update minimises, evaluated in double precision.
//
// Data: Helm (1959), distance estimates between 10 colours (subjects N1 and
// CD1; Borg & Groenen 2005, Table 21.1); Rothkopf (1957), Morse signals
// A ... H (1 - proportion "same", asymmetric); Green & Rao (1972), breakfast
// rankings of the first 6 students for the first 6 items (rectangular). All
// as distributed with the R package smacof 2.1-7.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/regions.h"
#include "model/INNER.h"
#include "model/squared_differences.h"
#include "model/weight_rules.h"
#include "core/run.h"

namespace korvex::test {

inline const char* kHelm[2] = {
    // N1
    "0.0 6.8 12.5 13.8 14.2 12.5 11.0 8.6 5.5 3.5 6.8 0.0 5.4 8.3 10.4 11.6 13.8 14.3 11.8 8.9 "
    "12.5 5.4 0.0 5.2 7.2 9.5 11.3 13.5 14.6 14.1 13.8 8.3 5.2 0.0 3.7 5.9 10.1 11.1 12.3 12.5 "
    "14.2 10.4 7.2 3.7 0.0 4.2 6.9 10.2 12.1 11.2 12.5 11.6 9.5 5.9 4.2 0.0 4.3 6.8 9.9 10.7 "
    "11.0 13.8 11.3 10.1 6.9 4.3 0.0 4.8 7.4 8.7 8.6 14.3 13.5 11.1 10.2 6.8 4.8 0.0 4.5 6.1 "
    "5.5 11.8 14.6 12.3 12.1 9.9 7.4 4.5 0.0 3.6 3.5 8.9 14.1 12.5 11.2 10.7 8.7 6.1 3.6 0.0",
    // CD1 (matrix 11)
    "0.0 9.2 10.8 9.7 10.1 10.3 9.7 9.0 6.6 4.6 9.2 0.0 5.5 8.2 9.4 10.1 10.5 10.8 11.2 10.5 "
    "10.8 5.5 0.0 4.6 6.7 9.8 11.3 11.9 11.5 10.2 9.7 8.2 4.6 0.0 3.7 6.6 8.7 10.6 10.0 7.7 "
    "10.1 9.4 6.7 3.7 0.0 4.0 7.5 9.9 10.9 10.6 10.3 10.1 9.8 6.6 4.0 0.0 5.4 9.3 9.9 9.7 "
    "9.7 10.5 11.3 8.7 7.5 5.4 0.0 5.6 8.2 9.7 9.0 10.8 11.9 10.6 9.9 9.3 5.6 0.0 5.3 6.3 "
    "6.6 11.2 11.5 10.0 10.9 9.9 8.2 5.3 0.0 3.4 4.6 10.5 10.2 7.7 10.6 9.7 9.7 6.3 3.4 0.0"};

inline const char* kMorse8 =
    "0.08 0.96 0.94 0.87 0.97 0.86 0.90 0.87 0.95 0.16 0.63 0.69 0.95 0.72 0.83 0.79 "
    "0.96 0.62 0.13 0.83 0.96 0.71 0.87 0.93 0.92 0.38 0.83 0.12 0.93 0.77 0.60 0.64 "
    "0.94 0.87 0.86 0.94 0.03 0.98 0.96 0.96 0.96 0.49 0.67 0.81 0.98 0.10 0.90 0.71 "
    "0.91 0.82 0.73 0.62 0.99 0.86 0.10 0.94 0.97 0.55 0.77 0.75 0.91 0.68 0.92 0.13";

inline const char* kBreakfast6 =
    "13 12 7 3 5 4 15 11 6 3 10 5 15 10 12 14 3 2 6 14 11 3 7 8 15 9 6 14 13 2 9 11 14 4 7 6";

inline std::vector<double> numbers(const char* text) {
  std::vector<double> v;
  std::istringstream in(text);
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// The counts that shape a model-step problem.
struct ModelShape {
  int N = 0, NS = 0, NDIM = 0, NSIM = 0, NWE = 0, NCOL = 0;
};

// One model-step problem. Arrays are sized as the work area sizes them for
// MDIM = NDIM; every view uses the leading dimensions of the iteration.
struct ModelProblem {
  int N = 0, NS = 0, NDIM = 0, NSIM = 0, NWE = 0, NCOL = 0;
  std::vector<float> X, W, S, T, DELTA, B, R4, T2, P, U, V, OLD, A, VW, C;

  float& x(int i, int a) { return X[(a - 1) * N + (i - 1)]; }
  float& w(int m, int a) { return W[(a - 1) * NS + (m - 1)]; }
  float& s(int i, int a) { return S[(a - 1) * N + (i - 1)]; }
  float& t(int i, int j, int m) { return T[(m - 1) * N * N + (i - 1) * N + (j - 1)]; }
  double xd(int i, int a) { return static_cast<double>(x(i, a)); }

  void size() {
    const int M1 = NDIM + 1;
    X.assign(N * M1, 0.0f);
    W.assign(NS * M1, 1.0f);
    S.assign(N * M1, 1.0f);
    T.assign(N * N * NS, 0.0f);
    DELTA.assign(N * N * NDIM, 0.0f);
    B.assign(2 * N * NS, 0.0f);
    R4.assign(NDIM * NDIM, 0.0f);
    T2 = R4;
    P = R4;
    U.assign(NDIM, 0.0f);
    V = U;
    OLD = U;
    A.assign(M1 * M1, 0.0f);
    VW.assign(std::max(N, NS), 0.0f);
    C.assign(NDIM, 0.0f);
  }

  // The parameter-block cells that the model step reads.
  // The arrays of a subject-weight refit, or of a stimulus-weight refit.
  WeightRefit weightRefit(bool subjects) {
    const int NSQ = N * N;
    Mat<float> w(W.data(), NS, NDIM), s(S.data(), N, NDIM);
    return {subjects ? w : s,
            subjects ? s : w,
            Mat<const float>(DELTA.data(), NSQ, NDIM),
            Mat<const float>(T.data(), NSQ, NS),
            Mat<float>(A.data(), NDIM + 1, NDIM),
            Vec<float>(VW.data(), static_cast<int>(VW.size())),
            Vec<float>(C.data(), NDIM),
            N,
            NS,
            NDIM};
  }
  // The work regions of the point update.
  PointUpdateWork pointWork() {
    return {Mat<float>(R4.data(), NDIM, NDIM), Mat<float>(T2.data(), NDIM, NDIM), Mat<float>(P.data(), NDIM, NDIM),
            Vec<float>(U.data(), NDIM),        Vec<float>(V.data(), NDIM),        Vec<float>(OLD.data(), NDIM)};
  }
  // The arrays as the regions the model step reads and writes, with disp and
  // work as DISP and WORK.
  Regions regions(std::vector<float>& disp, std::vector<float>& work) {
    Regions R;
    R.DISP = Vec<float>(disp.data(), static_cast<int>(disp.size()));
    R.WORK = Vec<float>(work.data(), static_cast<int>(work.size()));
    R.DIST = Arr3<float>(T.data(), N, N, NS);
    const PointUpdateWork k = pointWork();
    R.pointQuartic = k.R4;
    R.pointCubic = k.T2;
    R.pointQuadratic = k.P;
    R.pointLinearU = k.U;
    R.pointLinearV = k.V;
    R.previousPoint = k.OLD;
    R.CONFIG = Mat<float>(X.data(), N, NDIM + 1);
    R.WSUBJ = Mat<float>(W.data(), NS, NDIM + 1);
    R.WSTIM = Mat<float>(S.data(), N, NDIM + 1);
    R.itemWork = Vec<float>(VW.data(), static_cast<int>(VW.size()));
    R.normalMatrix = Mat<float>(A.data(), NDIM + 1, NDIM + 1);
    return R;
  }

  void publish() const {
    PB = ParameterBlock{};
    PB.N = N;
    PB.NS = NS;
    PB.NDIM = NDIM;
    PB.MDIM = NDIM;
    PB.MDIM1 = NDIM + 1;
    PB.NSIM = NSIM;
    PB.NWE = NWE;
    PB.NCOL = NCOL;
    PB.NROW = NSIM >= 4 ? N - NCOL : N;
    PB.NSQ = N * N;
    PB.NSQS = N * N * NS;
  }

  // The model's squared distance of cell (i, j) of matrix m, in double.
  double d(int i, int j, int m) {
    double sum = 0.0;
    for (int a = 1; a <= NDIM; ++a) {
      const double diff = xd(i, a) - xd(j, a);
      sum += static_cast<double>(w(m, a)) * static_cast<double>(s(i, a)) * diff * diff;
    }
    return sum;
  }

  // Makes the targets the model's own squared distances: an exact model.
  void targetsFromModel() {
    for (int m = 1; m <= NS; ++m)
      for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) t(i, j, m) = static_cast<float>(d(i, j, m));
  }

  // The squared-distance loss over all ordered pairs of all matrices.
  double loss() {
    double sum = 0.0;
    for (int m = 1; m <= NS; ++m)
      for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
          const double r = static_cast<double>(t(i, j, m)) - d(i, j, m);
          sum += r * r;
        }
    return sum;
  }

  // Central finite-difference gradient of the loss with respect to the
  // coordinates (targets and weights held); returns its largest entry.
  double maxGradient(double h = 1e-3) {
    double worst = 0.0;
    for (int i = 1; i <= N; ++i)
      for (int a = 1; a <= NDIM; ++a) {
        const float keep = x(i, a);
        x(i, a) = keep + static_cast<float>(h);
        const double up = loss();
        const double hu = xd(i, a) - static_cast<double>(keep);
        x(i, a) = keep - static_cast<float>(h);
        const double down = loss();
        const double hd = static_cast<double>(keep) - xd(i, a);
        x(i, a) = keep;
        worst = std::max(worst, std::fabs((up - down) / (hu + hd)));
      }
    return worst;
  }
};

// The squared differences of the problem's configuration, then one refit of
// its subject weights (`subjects`) or stimulus weights by `refit`; IZERO.
using WeightRefitRoutine = void (*)(const WeightRefit&, int NNC, int& IZERO);
inline int refitOnConfiguration(ModelProblem& p, WeightRefitRoutine refit, bool subjects, int NNC) {
  int izero = -1;
  squaredDifferences(p.X.data(), p.DELTA.data(), p.N, p.NDIM);
  refit(p.weightRefit(subjects), NNC, izero);
  return izero;
}

// A problem of this shape with its arrays sized (all data zero, weights 1).
inline ModelProblem sizedProblem(const ModelShape& shape) {
  ModelProblem p;
  p.N = shape.N;
  p.NS = shape.NS;
  p.NDIM = shape.NDIM;
  p.NSIM = shape.NSIM;
  p.NWE = shape.NWE;
  p.NCOL = shape.NCOL;
  p.size();
  return p;
}

// Helm's colours, subjects picked from the three texts above (1 and 3 are
// N1 and CD1; 2 is N1 with its estimates scaled, standing in for a second
// normal subject), squared as targets; a circle as the start, since the
// colours lie near one. Symmetric data, N = 10.
inline ModelProblem helmProblem(int NS, int NDIM, int NWE) {
  ModelProblem p = sizedProblem({.N = 10, .NS = NS, .NDIM = NDIM, .NSIM = 0, .NWE = NWE, .NCOL = 10});
  for (int m = 1; m <= NS; ++m) {
    const std::vector<double> v = numbers(m % 2 == 1 ? kHelm[0] : kHelm[1]);
    const double scale = m == 3 ? 0.8 : 1.0;
    for (int i = 1; i <= 10; ++i)
      for (int j = 1; j <= 10; ++j) {
        const double e = v[(i - 1) * 10 + (j - 1)] * scale / 10.0;
        p.t(i, j, m) = static_cast<float>(e * e);
      }
  }
  for (int i = 1; i <= 10; ++i)
    for (int a = 1; a <= NDIM; ++a) {
      const double angle = 2.0 * 3.14159265358979 * i / 10.0;
      p.x(i, a) = static_cast<float>(a == 1   ? 0.5 * std::cos(angle)
                                     : a == 2 ? 0.5 * std::sin(angle)
                                              : 0.05 * ((i * 7) % 5 - 2));
    }
  return p;
}

// Morse signals A ... H, asymmetric (NSIM = 2); NS copies of the matrix,
// the later ones with their rows scaled, so that subject and stimulus
// weights have something to fit.
inline ModelProblem morseProblem(int NS, int NDIM, int NWE) {
  ModelProblem p = sizedProblem({.N = 8, .NS = NS, .NDIM = NDIM, .NSIM = 2, .NWE = NWE, .NCOL = 8});
  const std::vector<double> v = numbers(kMorse8);
  for (int m = 1; m <= NS; ++m)
    for (int i = 1; i <= 8; ++i)
      for (int j = 1; j <= 8; ++j) {
        const double e = v[(i - 1) * 8 + (j - 1)] * (1.0 + 0.1 * (m - 1) * ((i + m) % 3));
        p.t(i, j, m) = static_cast<float>(e * e);
      }
  for (int i = 1; i <= 8; ++i)
    for (int a = 1; a <= NDIM; ++a) p.x(i, a) = static_cast<float>(0.3 * std::cos(1.3 * i * a + a));
  return p;
}

// Breakfast rankings, 6 students (rows) by 6 items (columns), rectangular
// (NSIM = 4): points 1 ... 6 are the items, 7 ... 12 the students. The cells
// without data carry the start's own distances, as missing cells do.
inline ModelProblem breakfastProblem(int NDIM, int NWE) {
  ModelProblem p = sizedProblem({.N = 12, .NS = 1, .NDIM = NDIM, .NSIM = 4, .NWE = NWE, .NCOL = 6});
  for (int i = 1; i <= 12; ++i)
    for (int a = 1; a <= NDIM; ++a)
      p.x(i, a) = static_cast<float>((i <= 6 ? 0.6 : 0.3) * std::cos(0.9 * i * a + 0.5 * a));
  const std::vector<double> v = numbers(kBreakfast6);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) {
      if (i > 6 && j <= 6) {
        const double e = v[(i - 7) * 6 + (j - 1)] / 15.0;
        p.t(i, j, 1) = static_cast<float>(e * e);
      } else {
        p.t(i, j, 1) = static_cast<float>(p.d(i, j, 1));
      }
    }
  return p;
}

}  // namespace korvex::test
