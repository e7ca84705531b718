#include "scaling/POLYF.h"

#include <cmath>

#include "core/parameters.h"
#include "core/view.h"
#include "kernels/MINV.h"
#include "core/run.h"

namespace korvex {

namespace {

constexpr int kOrder = kPolynomialOrder;  // largest system: degree 4 with a constant term
constexpr double kPowerRange = 0x1p60;

// The exponent e of the scaling 2^e that brings every power sum into range,
// or 0 when the data need none.
int scaleExponent(const float* xp, int L, int NDEG, int nobs, float MISSING) {
  Vec<const float> x(xp, L);
  float xmax = 0.0f;
  for (int k = 1; k <= L; ++k)
    if (x(k) != MISSING) xmax = std::fmax(xmax, std::fabs(x(k)));
  if (xmax == 0.0f) return 0;
  const double top = std::pow(static_cast<double>(xmax), 2.0 * NDEG);
  const bool overflows = static_cast<double>(nobs) * top > kPowerRange;
  const bool underflows = top < 1.0 / kPowerRange;
  if (!overflows && !underflows) return 0;
  int e = 0;
  std::frexp(xmax, &e);
  return e;
}

// The normal equations A c = Y of the fit of D on the powers of the
// (scaled) data, the constant term included: A(i, j) the power sums of order
// i + j - 2 (A(1,1) = nobs), Y(i) the sums of D times the power i - 1.
template <class Power>
void normalEquations(const Mat<float>& A, const Vec<float>& Y, const Vec<const float>& D, const Vec<const float>& x,
                     int L, int g, int nobs, Power var) {
  const int np = g + 1;
  for (int i = 1; i <= np; ++i) {
    Y(i) = 0.0f;
    for (int j = 1; j <= i; ++j) A(i, j) = 0.0f;
  }
  A(1, 1) = static_cast<float>(nobs);
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) continue;
    const float v = var(k);
    Y(1) += D(k);
    float p = 1.0f;
    int power = 0;
    for (int i = 2; i <= np; ++i) {
      for (int j = i - 1; j <= i; ++j) {
        p *= v;
        power += 1;
        A(i, j) += p;
        if (power <= g) Y(power + 1) += p * D(k);
      }
    }
  }
  for (int i = 3; i <= np; ++i)
    for (int j = 1; j <= i - 2; ++j) A(i, j) = A(i - 1, j + 1);
  for (int i = 1; i <= np; ++i)
    for (int j = 1; j <= i; ++j) A(j, i) = A(i, j);
}

// Without a constant term the first equation and the first unknown go.
void dropConstantTerm(const Mat<float>& A, const Vec<float>& Y, int np) {
  for (int i = 2; i <= np; ++i) {
    Y(i - 1) = Y(i);
    for (int j = 2; j <= np; ++j) A(i - 1, j - 1) = A(i, j);
  }
}

// H = the fitted polynomial of the data (negative values held at 0), MISSING
// for a missing datum.
template <class Power>
void evaluate(const Vec<float>& H, const Vec<const float>& x, int L, const Vec<const float>& C, int np, int INTCPT,
              Power var) {
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) {
      H(k) = PB.MISSING;
      continue;
    }
    const float v = var(k);
    float h = 0.0f;
    float p = 1.0f;
    if (INTCPT == 1) {
      h = C(1);
      for (int i = 2; i <= np; ++i) {
        p *= v;
        h += C(i) * p;
      }
    } else {
      for (int i = 1; i <= np; ++i) {
        p *= v;
        h += C(i) * p;
      }
    }
    H(k) = h < 0.0f ? 0.0f : h;
  }
}

// The values of the basis of the centred fit at one cell: t^0 ... t^(np-1)
// (with a constant term) or v t^0 ... v t^(np-1) (without one), t the datum
// centred on the middle of the observed range and scaled by its half-width.
void centredBasis(float* b, int np, float v, float t, int INTCPT) {
  float p = INTCPT == 1 ? 1.0f : v;
  for (int i = 0; i < np; ++i) {
    b[i] = p;
    p *= t;
  }
}

// The fit in the centred basis, taken only when the normal system of the
// powers is singular in single precision (data whose squares differ only in
// their last digits): the same least-squares polynomial, spanned by a basis
// whose normal system is well conditioned. Data all equal keep the system
// singular, and MINV ends the run.
template <class Power>
void centredFit(const Vec<float>& H, const Vec<const float>& D, const Vec<const float>& x, int L, const Mat<float>& A,
                const Vec<float>& C, int np, int INTCPT, Power var) {
  double lo = 0.0, hi = 0.0;
  bool first = true;
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) continue;
    const double v = static_cast<double>(var(k));
    lo = first ? v : std::fmin(lo, v);
    hi = first ? v : std::fmax(hi, v);
    first = false;
  }
  const double middle = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
  auto centred = [&](int k) {
    return half > 0.0 ? static_cast<float>((static_cast<double>(var(k)) - middle) / half) : 0.0f;
  };
  float Ystore[kOrder] = {};
  float b[kOrder] = {};
  const Vec<float> Y(Ystore, kOrder);
  for (int i = 1; i <= np; ++i)
    for (int j = 1; j <= np; ++j) A(i, j) = 0.0f;
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) continue;
    centredBasis(b, np, var(k), centred(k), INTCPT);
    for (int i = 1; i <= np; ++i) {
      Y(i) += b[i - 1] * D(k);
      for (int j = 1; j <= np; ++j) A(i, j) += b[i - 1] * b[j - 1];
    }
  }
  MINV(A.p, np, kOrder);
  for (int i = 1; i <= np; ++i) {
    float c = 0.0f;
    for (int j = 1; j <= np; ++j) c += A(i, j) * Y(j);
    C(i) = c;
  }
  for (int k = 1; k <= L; ++k) {
    if (x(k) == PB.MISSING) {
      H(k) = PB.MISSING;
      continue;
    }
    centredBasis(b, np, var(k), centred(k), INTCPT);
    float h = 0.0f;
    for (int i = 1; i <= np; ++i) h += C(i) * b[i - 1];
    H(k) = h < 0.0f ? 0.0f : h;
  }
}

}  // namespace

void POLYF(float* Hp, const float* Dp, int L, const float* xp, float* Ap, float* Cp, int NDEG, int INTCPT, int nobs) {
  const Vec<float> H(Hp, L);
  const Vec<const float> D(Dp, L), x(xp, L);
  const Mat<float> A(Ap, kOrder, kOrder);
  const Vec<float> C(Cp, kOrder);
  float Ystore[kOrder] = {};
  const Vec<float> Y(Ystore, kOrder);

  const int g = NDEG;
  int np = g + 1;
  const int e = scaleExponent(xp, L, NDEG, nobs, PB.MISSING);
  auto var = [&](int k) { return e == 0 ? x(k) : std::ldexp(x(k), -e); };

  normalEquations(A, Y, D, x, L, g, nobs, var);
  if (INTCPT != 1) {
    dropConstantTerm(A, Y, np);
    np = g;
  }
  if (!invertRegular(A.p, np, kOrder)) {
    centredFit(H, D, x, L, A, C, np, INTCPT, var);
    return;
  }
  for (int i = 1; i <= np; ++i) {
    float c = 0.0f;
    for (int j = 1; j <= np; ++j) c += A(i, j) * Y(j);
    C(i) = c;
  }
  evaluate(H, x, L, C, np, INTCPT, var);
}

}  // namespace korvex
