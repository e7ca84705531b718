// Subject weights: the normal equations, the non-negative refit by cyclic
// coordinate descent, and the zero-dimension check.
#include "model/subject_weights.h"

#include <cmath>
#include <utility>

#include "core/parameters.h"
#include "core/view.h"
#include "core/workers.h"
#include "kernels/MINV.h"
#include "model/weight_rules.h"

namespace korvex {

using wtrules::zeroDimension;

void nonNegativeSubjectWeights(int m, const WeightRefit& f) {
  const int N = f.N, NDIM = f.NDIM;
  const Mat<float> W = f.weights;
  const Mat<const float> S = f.held;
  const Vec<float> v = f.V;
  auto vv = [&](int a) { return static_cast<double>(v(a)); };

  wtrules::refitNonNegative(W, m, v, NDIM, [&](int b) {
    double num = 0.0;
    double den = 0.0;
    for (int i = 1; i <= N; ++i) {
      for (int j = 1; j <= N; ++j) {
        const int k = pairRow(i, j, N);
        double e = f.target(k, m);
        for (int c = 1; c <= NDIM; ++c) {
          if (c != b) e -= f.delta(k, c) * static_cast<double>(S(i, c)) * vv(c);
        }
        const double x = f.delta(k, b) * static_cast<double>(S(i, b));
        num += e * x;
        den += x * x;
      }
    }
    return std::pair{num, den};
  });
}

void refitSubjectWeights(const WeightRefit& f, int NNC, int& IZERO, Run* run) {
  const int N = f.N, NS = f.NS, NDIM = f.NDIM;
  IZERO = 0;
  if (N < 1 || NS < 1 || NDIM < 1) return;

  const Mat<float> W = f.weights;
  const Mat<const float> S = f.held;
  const Mat<float> AM = f.A;
  const Vec<float> c = f.C;

  for (int a = 1; a <= NDIM; ++a) {
    for (int b = 1; b <= a; ++b) {
      double sum = 0.0;
      for (int i = 1; i <= N; ++i) {
        const double ss = static_cast<double>(S(i, a)) * static_cast<double>(S(i, b));
        double pairs = 0.0;
        for (int j = 1; j <= N; ++j) {
          const int k = pairRow(i, j, N);
          pairs += f.delta(k, a) * f.delta(k, b);
        }
        sum += ss * pairs;
      }
      AM(a, b) = static_cast<float>(sum);
      AM(b, a) = AM(a, b);
    }
  }
  MINV(AM.p, NDIM, AM.ld);

  // Each subject's weights are refitted apart from the others': with a run
  // the subjects are split among its threads, each piece with work values
  // of its own; the piece of the last subject leaves its work values in C
  // and V, as the walk over the subjects in turn does.
  auto eachSubject = [&](const Vec<float>& leftIn, bool rightHandSides, auto refitOne) {
    auto piece = [&](int first, int last) {
      float cw[kMaxDimensions + 2] = {}, vw[kMaxDimensions + 2] = {};
      WeightRefit g = f;
      g.C = Vec<float>(cw, NDIM);
      g.V = Vec<float>(vw, NDIM);
      for (int m = first; m <= last; ++m) refitOne(m, g);
      if (last == NS)
        for (int a = 1; a <= NDIM; ++a) leftIn(a) = rightHandSides ? g.C(a) : g.V(a);
    };
    if (run == nullptr)
      piece(1, NS);
    else
      splitLoop(*run, 1, NS, 2.0 * NDIM * N * N, piece);
  };
  eachSubject(c, true, [&](int m, const WeightRefit& g) {
    for (int b = 1; b <= NDIM; ++b) {
      double sum = 0.0;
      for (int i = 1; i <= N; ++i) {
        double row = 0.0;
        for (int j = 1; j <= N; ++j) {
          const int k = pairRow(i, j, N);
          row += f.target(k, m) * f.delta(k, b);
        }
        sum += static_cast<double>(S(i, b)) * row;
      }
      g.C(b) = static_cast<float>(sum);
    }
    for (int a = 1; a <= NDIM; ++a) {
      double w = 0.0;
      for (int b = 1; b <= NDIM; ++b) w += static_cast<double>(AM(a, b)) * static_cast<double>(g.C(b));
      W(m, a) = static_cast<float>(w);
    }
  });

  if (NNC == 1) return;
  eachSubject(f.V, false, [&](int m, const WeightRefit& g) { nonNegativeSubjectWeights(m, g); });
  if (zeroDimension(W, NS, NDIM)) IZERO = 1;
}

}  // namespace korvex
