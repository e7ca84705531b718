// A deck of ordinal dissimilarities of n points of a plane drawn from a
// fixed generator, ns matrices that weigh the two axes differently (the
// subject-weight model when ns > 1), rounded to F4.1 so that the data hold
// many ties: the large generated problem of the thread tests and the
// benchmarks. Header only, so that the benchmarks use it without the test
// support library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace korvex::test {

struct PlaneDeckShape {
  int n = 100;                // points
  int ns = 1;                 // matrices
  int maxit = 30;             // MAXIT
  std::uint32_t seed = 12345;  // of the points' generator
};

inline std::string planeDeck(const PlaneDeckShape& s) {
  auto i4 = [](std::initializer_list<int> fields) {
    std::string card;
    for (const int v : fields) {
      char f[8];
      std::snprintf(f, sizeof f, "%4d", v);
      card += v == 0 ? std::string(4, ' ') : std::string(f);
    }
    return card;
  };
  std::ostringstream d;
  d << s.n << " POINTS OF A PLANE, " << s.ns << " MATRICES\n"
    << i4({s.n, s.n, s.ns, 3, 0, 1, 1, 1, 0}) << "  0.0000\n"
    << i4({s.ns > 1 ? 1 : 0, 2, 2, 0, s.maxit}) << "  0.0010  0.0050\n"
    << i4({0, 0, 0, 1}) << "\n(20F4.1)\n";
  std::uint32_t seed = s.seed;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0 * 2.0 - 1.0;
  };
  std::vector<double> x(static_cast<std::size_t>(s.n)), y(static_cast<std::size_t>(s.n));
  for (int i = 0; i < s.n; ++i) {
    x[static_cast<std::size_t>(i)] = uniform();
    y[static_cast<std::size_t>(i)] = uniform();
  }
  for (int k = 0; k < s.ns; ++k) {
    const double wx = 1.0 + 0.1 * k, wy = 1.0 / (1.0 + 0.05 * k);
    for (int i = 1; i < s.n; ++i) {
      std::string line;
      for (int j = 0; j < i; ++j) {
        char f[8];
        const double dx = x[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(j)];
        const double dy = y[static_cast<std::size_t>(i)] - y[static_cast<std::size_t>(j)];
        std::snprintf(f, sizeof f, "%4.1f", std::sqrt(wx * dx * dx + wy * dy * dy));
        line += f;
        if ((j + 1) % 20 == 0 || j + 1 == i) {
          d << line << '\n';
          line.clear();
        }
      }
    }
  }
  d << "END\n";
  return d.str();
}

}  // namespace korvex::test
