#include "scaling/LINT.h"

#include <cfloat>
#include <cmath>

#include "core/parameters.h"
#include "core/results.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {

namespace {

constexpr int kMaxIterations = 50;
constexpr int kMaxTrials = 20;
constexpr float kDecrement = 1.0E-4f;

struct PowerSums {
  int n = 0;
  double d = 0, vd = 0, v = 0, D = 0, vD = 0, v2 = 0, v2D = 0, v3 = 0, v4 = 0;
};

// Sum ((a*v + b)^2 - D)^2 without the constant sum D^2.
double loss(const PowerSums& s, double a, double b) {
  const double a2 = a * a, b2 = b * b;
  return a2 * a2 * s.v4 + 4.0 * a2 * a * b * s.v3 + 6.0 * a2 * b2 * s.v2 + 4.0 * a * b2 * b * s.v + s.n * b2 * b2 -
         2.0 * a2 * s.v2D - 4.0 * a * b * s.vD - 2.0 * b2 * s.D;
}

// The start regression has no slope: one observed cell or all data equal.
bool noSpread(double den, const PowerSums& s) { return den <= 4.0 * s.n * DBL_EPSILON * (s.n * s.v2); }

// The Newton decrement still asks for another iteration. A negative value
// under its root means the loss is not convex at the accepted point; the
// search goes on from there.
bool stepStillLarge(double underRoot) {
  return underRoot < 0.0 || std::sqrt(underRoot) > static_cast<double>(kDecrement);
}

// The Hessian of the loss has no usable inverse: the Newton step is undefined
// and the search stops at the point it has.
bool singularHessian(double det) { return det == 0.0 || !std::isfinite(det); }

float toFloat(double h) { return h > static_cast<double>(FLT_MAX) ? FLT_MAX : static_cast<float>(h); }

double signedRoot(float D) {
  return D >= 0.0f ? std::sqrt(static_cast<double>(D)) : -std::sqrt(-static_cast<double>(D));
}

// The power sums of the observed cells (x not MISSING).
PowerSums powerSums(const Vec<const float>& D, const Vec<const float>& x, int L) {
  PowerSums s;
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) continue;
    const double v = static_cast<double>(x(k)), Dk = static_cast<double>(D(k)), d = signedRoot(D(k));
    s.n += 1;
    s.d += d;
    s.vd += v * d;
    s.v += v;
    s.D += Dk;
    s.vD += v * Dk;
    s.v2 += v * v;
    s.v2D += v * v * Dk;
    s.v3 += v * v * v;
    s.v4 += v * v * v * v;
  }
  return s;
}

struct Line {
  double a = 0.0, b = 0.0;
};

// The Newton step from (a, b) and the quantity under the root of its
// decrement; no step when the Hessian is singular.
struct NewtonStep {
  bool defined = false;
  double da = 0.0, db = 0.0, underRoot = 0.0;
};

NewtonStep newtonStep(const PowerSums& s, double a, double b) {
  const double a2 = a * a, b2 = b * b, ab = a * b;
  const double ga = a2 * a * s.v4 + 3.0 * a2 * b * s.v3 + 3.0 * a * b2 * s.v2 + b2 * b * s.v - a * s.v2D - b * s.vD;
  const double gb = a2 * a * s.v3 + 3.0 * a2 * b * s.v2 + 3.0 * a * b2 * s.v + s.n * b2 * b - a * s.vD - b * s.D;
  const double haa = -(3.0 * a2 * s.v4 + 6.0 * ab * s.v3 + 3.0 * b2 * s.v2 - s.v2D);
  const double hbb = -(3.0 * a2 * s.v2 + 6.0 * ab * s.v + 3.0 * s.n * b2 - s.D);
  const double hab = -(3.0 * a2 * s.v3 + 6.0 * ab * s.v2 + 3.0 * b2 * s.v - s.vD);
  const double delta = haa * hbb - hab * hab;
  NewtonStep step;
  if (singularHessian(delta)) return step;
  const double m11 = hbb / delta, m12 = -hab / delta, m22 = haa / delta;
  step.defined = true;
  step.da = m11 * ga + m12 * gb;
  step.db = m12 * ga + m22 * gb;
  step.underRoot = -(m11 * ga * ga + 2.0 * m12 * ga * gb + m22 * gb * gb);
  return step;
}

// The line that minimizes the loss, by Newton's method with step halving from
// the regression line of the distances on the data; the last trial point (or
// the last accepted point when that trial's loss is not finite).
Line searchLine(const PowerSums& s, double den) {
  double a = (s.n * s.vd - s.v * s.d) / den;
  double b = (s.d - a * s.v) / s.n;
  double F = loss(s, a, b);
  Line trialPoint{a, b};
  bool lastTrialFinite = true;
  for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
    const NewtonStep step = newtonStep(s, a, b);
    if (!step.defined) break;
    bool accepted = false;
    double t = 1.0, Ftrial = F;
    for (int trial = 1; trial <= kMaxTrials; ++trial) {
      trialPoint = {a + t * step.da, b + t * step.db};
      Ftrial = loss(s, trialPoint.a, trialPoint.b);
      lastTrialFinite = std::isfinite(Ftrial) && std::isfinite(trialPoint.a) && std::isfinite(trialPoint.b);
      if (Ftrial < F) {
        accepted = true;
        break;
      }
      if (Ftrial == F) break;
      t = 0.5 * t;
    }
    if (!accepted) break;
    F = Ftrial;
    if (!stepStillLarge(step.underRoot)) break;
    a = trialPoint.a;
    b = trialPoint.b;
  }
  return lastTrialFinite ? trialPoint : Line{a, b};
}

// H = (a x + b)^2 on the observed cells, MISSING on the others.
void squaredLine(const Vec<float>& H, const Vec<const float>& x, int L, const Line& line) {
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) {
      H(k) = PB.MISSING;
      continue;
    }
    const double v = line.a * static_cast<double>(x(k)) + line.b;
    H(k) = toFloat(v * v);
  }
  if (PB.IDEBUG > 0) WRITE(REPORT, "(' LINT: POSITIVE EST+++SLOPE=',E15.5,'INTERCEPT=',E15.5)", line.a, line.b);
}

// The negative-slope warning, once per run.
void negativeSlopeWarning() {
  if (RS.LINTWARNED) return;
  RS.LINTWARNED = true;
  const Capture warned = RESULTS.warning();
  WRITE(REPORT, "(/' KORVEX WARNING: A LINEAR TRANSFORMATION OF YOUR DATA HAS NEGATIVE SLOPE.')");
  WRITE(REPORT,
        "(T18,'THE MEASUREMENT LEVEL HAS BEEN CHANGED TO RATIO ON'/T18,'THIS ITERATION AND WILL BE CHANGED BACK TO "
        "INTERVAL ON'/T18,'THE NEXT.  THIS MAY RESULT IN DIVERGENCE.  IF SO,'/T18,'REANALYZE YOUR DATA WITH A "
        "DIFFERENT MEASUREMENT LEVEL.'/T18,'IN ALL CASES YOU SHOULD CHECK THE OPTIONS OF THE'/T18,'ANALYSIS, "
        "PARTICULARLY THE SIMILAR OPTION.')");
}

// The fallback H = c (x - x0)^2, c by least squares.
void ratioFallback(const Vec<float>& H, const Vec<const float>& D, const Vec<const float>& x, int L, double x0) {
  double suD = 0.0, suu = 0.0;
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) continue;
    const double dev = static_cast<double>(x(k)) - x0;
    const double u = dev * dev;
    suD += u * static_cast<double>(D(k));
    suu += u * u;
  }
  const double c = suu == 0.0 ? 0.0 : suD / suu;
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) {
      H(k) = PB.MISSING;
      continue;
    }
    const double dev = static_cast<double>(x(k)) - x0;
    H(k) = toFloat(c * dev * dev);
  }
  if (PB.IDEBUG > 0) WRITE(REPORT, "(' LINT: NEGATIVE EST---SLOPE=',E15.5,'INTERCEPT=',E15.5)", c, x0);
}

}  // namespace

void LINT(float* Hp, const float* Dp, int L, const float* xp) {
  if (L <= 0) return;
  const Vec<float> H(Hp, L);
  const Vec<const float> D(Dp, L), x(xp, L);

  float xminf = x(1);
  for (int k = 2; k <= L; ++k)
    if (x(k) < xminf) xminf = x(k);
  const double xmin = static_cast<double>(xminf);

  const PowerSums s = powerSums(D, x, L);
  if (s.n == 0) {
    for (int k = 1; k <= L; ++k) H(k) = PB.MISSING;
    return;
  }
  const double den = s.n * s.v2 - s.v * s.v;
  const Line line = noSpread(den, s) ? Line{0.0, s.D > 0.0 ? std::sqrt(s.D / s.n) : 0.0} : searchLine(s, den);

  if (line.a >= 0.0 && line.a * xmin + line.b >= 0.0) {
    squaredLine(H, x, L, line);
    return;
  }
  if (line.a < 0.0) negativeSlopeWarning();
  ratioFallback(H, D, x, L, line.a < 0.0 ? 0.0 : xmin);
}

}  // namespace korvex
