#include "scaling/POLYF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parameters.h"
#include "core/units.h"
#include "core/run.h"

namespace korvex {
namespace {

constexpr float kMissing = 9.0E20f;

struct Result {
  std::vector<float> H;
  float C[5] = {};
};

Result fit(const std::vector<float>& data, const std::vector<float>& D, int NDEG, int INTCPT) {
  PB = ParameterBlock{};
  PB.MISSING = kMissing;
  const int L = static_cast<int>(data.size());
  std::vector<float> x(L);
  int nobs = 0;
  for (int k = 0; k < L; ++k) {
    x[k] = data[k] == kMissing ? kMissing : data[k] * data[k];  // the squared data, as the caller prepares them
    if (data[k] != kMissing) ++nobs;
  }
  Result r;
  r.H.assign(L, -1.0f);
  float A[25] = {};
  POLYF(r.H.data(), D.data(), L, x.data(), A, r.C, NDEG, INTCPT, nobs);
  return r;
}

// Least squares in long double on the variable u = x / scale (for a
// well-conditioned reference): coefficients of 1, u, u^2 ... (interval) or
// u, u^2 ... (ratio).
std::vector<long double> reference(const std::vector<float>& data, const std::vector<float>& D, int NDEG, int INTCPT,
                                   long double scale) {
  const int np = NDEG + (INTCPT == 1 ? 1 : 0);
  const int p0 = INTCPT == 1 ? 0 : 1;
  std::vector<long double> M(np * np, 0.0L), y(np, 0.0L);
  for (size_t k = 0; k < data.size(); ++k) {
    if (data[k] == kMissing) continue;
    const long double u = static_cast<long double>(data[k]) * static_cast<long double>(data[k]) / scale;
    for (int i = 0; i < np; ++i) {
      y[i] += std::pow(u, i + p0) * static_cast<long double>(D[k]);
      for (int j = 0; j < np; ++j) M[i * np + j] += std::pow(u, i + j + 2 * p0);
    }
  }
  for (int c = 0; c < np; ++c)  // Gauss-Jordan with partial pivoting
  {
    int piv = c;
    for (int r = c + 1; r < np; ++r)
      if (std::fabs(M[r * np + c]) > std::fabs(M[piv * np + c])) piv = r;
    for (int j = 0; j < np; ++j) std::swap(M[c * np + j], M[piv * np + j]);
    std::swap(y[c], y[piv]);
    for (int r = 0; r < np; ++r) {
      if (r == c) continue;
      const long double f = M[r * np + c] / M[c * np + c];
      for (int j = 0; j < np; ++j) M[r * np + j] -= f * M[c * np + j];
      y[r] -= f * y[c];
    }
  }
  for (int i = 0; i < np; ++i) y[i] /= M[i * np + i];
  return y;
}

long double evaluate(const std::vector<long double>& c, int INTCPT, long double u) {
  long double h = 0;
  for (size_t i = 0; i < c.size(); ++i) h += c[i] * std::pow(u, static_cast<long double>(i + (INTCPT == 1 ? 0 : 1)));
  return h < 0 ? 0 : h;
}

TEST(POLYF, RatioDataProportionalToTheDistances) {
  // data^2 = D / 4 in every cell.
  const Result r = fit({1, 2, 3, 0.5f}, {4, 16, 36, 1}, 1, 0);
  EXPECT_FLOAT_EQ(r.C[0], 4.0f);
  EXPECT_FLOAT_EQ(r.H[0], 4.0f);
  EXPECT_FLOAT_EQ(r.H[1], 16.0f);
  EXPECT_FLOAT_EQ(r.H[2], 36.0f);
  EXPECT_FLOAT_EQ(r.H[3], 1.0f);
}

TEST(POLYF, QuadraticIntervalFitAgreesWithAReferenceAndClipsAtZero) {
  const std::vector<float> data = {1, 1.5f, 2, 2.5f, 3, 3.5f, 4};
  const std::vector<float> D = {10, 2, 0, 0, 1, 3, 10};
  const Result r = fit(data, D, 2, 1);
  const auto c = reference(data, D, 2, 1, 1.0L);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(r.C[i], static_cast<double>(c[i]), 1e-3 * (1 + std::fabs(static_cast<double>(c[i]))));
  int clipped = 0;
  for (size_t k = 0; k < data.size(); ++k) {
    const long double u = static_cast<long double>(data[k]) * static_cast<long double>(data[k]);
    const double want = static_cast<double>(evaluate(c, 1, u));
    EXPECT_NEAR(r.H[k], want, 1e-3 * (1 + want)) << k;
    EXPECT_GE(r.H[k], 0.0f);
    if (want == 0.0) {
      EXPECT_EQ(r.H[k], 0.0f);
      ++clipped;
    }
  }
  EXPECT_GT(clipped, 0);  // the parabola dips below 0 inside the data
}

TEST(POLYF, AMissingCellIsLeftOutOfTheFitAndStaysMissing) {
  const Result with = fit({1, kMissing, 2, 3}, {5, 1000, 9, 19}, 1, 1);
  const Result without = fit({1, 2, 3}, {5, 9, 19}, 1, 1);
  EXPECT_EQ(with.H[1], kMissing);
  EXPECT_EQ(with.H[0], without.H[0]);
  EXPECT_EQ(with.H[2], without.H[1]);
  EXPECT_EQ(with.H[3], without.H[2]);
}

// Large (or tiny) unconditional data: a quartic in squared data near 3000
// needs powers far beyond single precision. The fit is made in the data
// divided by a power of two, which gives exactly the fit of those divided
// data, whose powers are in range.
TEST(POLYF, PowerSumsBeyondSinglePrecisionGiveTheFitOfTheScaledData) {
  struct Case {
    float base;     // data = base * (1 + 0.05 k)
    float divisor;  // data / divisor are squared into the internally scaled variable
  };
  // (2048 * 1.95)^2 = 2^22 * 3.80: scaled by 2^24, that is data / 4096.
  // (2^-10 * 1.95)^2 = 2^-20 * 3.80: scaled by 2^-18, that is data * 512.
  for (const Case& cs : {Case{2048.0f, 4096.0f}, Case{0x1p-10f, 0x1p-9f}}) {
    std::vector<float> data, small, D;
    for (int k = 0; k < 20; ++k) {
      const float v = cs.base * (1.0f + 0.05f * static_cast<float>(k));
      data.push_back(v);
      small.push_back(v / cs.divisor);
      const double u = double(v) * double(v) / (double(cs.base) * double(cs.base));
      D.push_back(static_cast<float>(0.5 + 0.25 * u + 0.05 * u * u + 0.01 * std::sin(7.0 * k)));
    }
    for (int INTCPT : {1, 0})
      for (int NDEG = 1; NDEG <= 4; ++NDEG) {
        SCOPED_TRACE(testing::Message() << "base " << cs.base << " INTCPT " << INTCPT << " NDEG " << NDEG);
        const Result big = fit(data, D, NDEG, INTCPT);
        const Result ref = fit(small, D, NDEG, INTCPT);
        for (size_t k = 0; k < data.size(); ++k) {
          ASSERT_TRUE(std::isfinite(big.H[k]));
          if (NDEG >= 2) {
            EXPECT_EQ(big.H[k], ref.H[k]) << k;
          }
        }
      }
  }
}

TEST(POLYF, LargeDataFitAgreesWithADoublePrecisionReference) {
  std::vector<float> data, D;
  for (int k = 0; k < 30; ++k) {
    const float v = 3000.0f * (0.5f + 0.03f * static_cast<float>(k));
    data.push_back(v);
    const double u = double(v) * double(v) / 9.0e6;
    D.push_back(static_cast<float>(1.0 + 0.5 * u + 0.2 * u * u + 0.02 * std::cos(5.0 * k)));
  }
  const Result r = fit(data, D, 2, 1);
  const auto c = reference(data, D, 2, 1, 9.0e6L);
  for (size_t k = 0; k < data.size(); ++k) {
    const long double u = static_cast<long double>(data[k]) * static_cast<long double>(data[k]) / 9.0e6L;
    const double want = static_cast<double>(evaluate(c, 1, u));
    EXPECT_NEAR(r.H[k], want, 1e-3 * (1 + want)) << k;
  }
}

// The least-squares values of a fit of D on the squared data in long double,
// (the single-precision squares the caller passes) in the well-conditioned
// basis t^j (with a constant term) or u t^j
// (without), t the squares centred on the middle of their range and divided
// by its half-width: the same polynomials as the powers span.
std::vector<double> centredReference(const std::vector<float>& data, const std::vector<float>& D, int NDEG,
                                     int INTCPT) {
  const int np = NDEG + (INTCPT == 1 ? 1 : 0);
  std::vector<long double> u;
  for (float v : data) u.push_back(static_cast<long double>(v * v) / 1.0e20L);  // the squares the caller passes
  const auto [lo, hi] = std::minmax_element(u.begin(), u.end());
  const long double mid = (*lo + *hi) / 2, half = (*hi - *lo) / 2;
  auto basis = [&](size_t k, int i) {
    return (INTCPT == 1 ? 1.0L : u[k]) * std::pow((u[k] - mid) / half, static_cast<long double>(i));
  };
  std::vector<long double> M(np * np, 0.0L), y(np, 0.0L);
  for (size_t k = 0; k < data.size(); ++k)
    for (int i = 0; i < np; ++i) {
      y[i] += basis(k, i) * static_cast<long double>(D[k]);
      for (int j = 0; j < np; ++j) M[i * np + j] += basis(k, i) * basis(k, j);
    }
  for (int c = 0; c < np; ++c)
    for (int r = 0; r < np; ++r) {
      if (r == c) continue;
      const long double f = M[r * np + c] / M[c * np + c];
      for (int j = 0; j < np; ++j) M[r * np + j] -= f * M[c * np + j];
      y[r] -= f * y[c];
    }
  std::vector<double> h;
  for (size_t k = 0; k < data.size(); ++k) {
    long double v = 0;
    for (int i = 0; i < np; ++i) v += y[i] / M[i * np + i] * basis(k, i);
    h.push_back(static_cast<double>(v < 0 ? 0 : v));
  }
  return h;
}

// Data near 1E10, well inside the data limit, that differ by parts in a
// million: their squares differ only in the last digits of single precision.
// No degree, with or without a constant term, stops the run, and every
// fitted value is finite. Where the normal system of the powers is singular
// in single precision (the cases listed, which used to end the run), the fit
// is made in the centred basis and gives the least-squares values of a long
// double reference within what single precision resolves; the other cases
// keep the results of the powers, bit for bit as before.
TEST(POLYF, DataNear1E10FitWithoutASingularSystem) {
  struct Singular {
    double spread;
    int INTCPT, NDEG;
  };
  const Singular singular[] = {{2.0e-6, 1, 4}, {2.0e-6, 0, 3}, {2.0e-5, 1, 1}, {2.0e-5, 1, 2},
                               {2.0e-5, 1, 3}, {2.0e-5, 1, 4}, {2.0e-5, 0, 2}};
  for (const double spread : {2.0e-6, 2.0e-5}) {
    std::vector<float> data, D;
    for (int k = 0; k < 24; ++k) {
      data.push_back(static_cast<float>(1.0e10 * (1.0 + spread * k / 23.0)));
      const double t = k / 23.0;
      D.push_back(static_cast<float>(2.0 + t + 0.5 * t * t + 0.01 * std::sin(3.0 * k)));
    }
    for (int INTCPT : {1, 0})
      for (int NDEG = 1; NDEG <= 4; ++NDEG) {
        SCOPED_TRACE(testing::Message() << "spread " << spread << " INTCPT " << INTCPT << " NDEG " << NDEG);
        Result r;
        try {
          r = fit(data, D, NDEG, INTCPT);
        } catch (const RunEnded&) {
          ADD_FAILURE() << "the fit stopped the run";
          continue;
        }
        for (float h : r.H) EXPECT_TRUE(std::isfinite(h));
        const bool centred = std::any_of(std::begin(singular), std::end(singular), [&](const Singular& c) {
          return c.spread == spread && c.INTCPT == INTCPT && c.NDEG == NDEG;
        });
        if (!centred) continue;
        const std::vector<double> want = centredReference(data, D, NDEG, INTCPT);
        for (size_t k = 0; k < data.size(); ++k) EXPECT_NEAR(r.H[k], want[k], 0.02) << k;
      }
  }
}

}  // namespace
}  // namespace korvex
