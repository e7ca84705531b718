// Test matrices of known spectrum: symmetric Q diag(lambda) Q' with a
// reproducible random orthogonal Q (Gram-Schmidt on normal deviates, double
// precision), stored by columns in single precision.
#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace korvex::test {

// Column-major N x N random orthogonal matrix.
inline std::vector<double> randomOrthogonal(int N, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> nd(0.0, 1.0);
  std::vector<double> q(static_cast<size_t>(N) * N);
  for (double& v : q) v = nd(gen);
  for (int j = 0; j < N; ++j) {
    for (int pass = 0; pass < 2; ++pass)
      for (int l = 0; l < j; ++l) {
        double d = 0.0;
        for (int i = 0; i < N; ++i) d += q[l * N + i] * q[j * N + i];
        for (int i = 0; i < N; ++i) q[j * N + i] -= d * q[l * N + i];
      }
    double s = 0.0;
    for (int i = 0; i < N; ++i) s += q[j * N + i] * q[j * N + i];
    s = std::sqrt(s);
    for (int i = 0; i < N; ++i) q[j * N + i] /= s;
  }
  return q;
}

// Q diag(lambda) Q' in single precision with leading dimension ld >= N,
// exactly symmetric.
inline std::vector<float> symmetricWithSpectrum(const std::vector<double>& lambda, unsigned seed, int ld = 0) {
  const int N = static_cast<int>(lambda.size());
  if (ld < N) ld = N;
  const std::vector<double> q = randomOrthogonal(N, seed);
  std::vector<float> a(static_cast<size_t>(ld) * N, 0.0f);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i <= j; ++i) {
      double s = 0.0;
      for (int l = 0; l < N; ++l) s += q[l * N + i] * lambda[l] * q[l * N + j];
      a[j * ld + i] = static_cast<float>(s);
      a[i * ld + j] = static_cast<float>(s);
    }
  return a;
}

}  // namespace korvex::test
