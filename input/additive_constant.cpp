#include "input/additive_constant.h"

#include <algorithm>
#include <atomic>
#include <experimental/simd>
#include <limits>
#include <vector>

#include "core/workers.h"

namespace korvex {

namespace {

namespace stdx = std::experimental;
using Lanes = stdx::native_simd<float>;

// Rows i walked together against each row j.
constexpr int kRowsPerPass = 8;

// Rows p of one bounded block: each block carries the least and the largest
// value of every column over its rows.
constexpr int kBlockRows = 16;

// Below this many stimuli the reordering and the bounds cost more than the
// terms they skip.
constexpr int kBoundedFrom = 128;

// min(a, (xij + xi[p]) - xj[p]) for p = from ... to - 1 (0-based), with two
// vectors of running minima (one running minimum is a chain the compiler may
// not reorder). Each term is the same single-precision (xij + xi[p]) - xj[p]
// as in a scalar walk; only the order in which the minimum meets them
// differs, which does not change the minimum.
float minTerms(float a, float xij, const float* xi, const float* xj, int from, int to) {
  constexpr int W = static_cast<int>(Lanes::size());
  Lanes m0(a), m1(a);
  const Lanes vij(xij);
  int p = from;
  for (; p + 2 * W <= to; p += 2 * W) {
    const Lanes t0 = (vij + Lanes(&xi[p], stdx::element_aligned)) - Lanes(&xj[p], stdx::element_aligned);
    const Lanes t1 = (vij + Lanes(&xi[p + W], stdx::element_aligned)) - Lanes(&xj[p + W], stdx::element_aligned);
    m0 = stdx::min(m0, t0);
    m1 = stdx::min(m1, t1);
  }
  for (; p < to; ++p) a = std::min(a, (xij + xi[p]) - xj[p]);
  m0 = stdx::min(m0, m1);
  return std::min(a, stdx::hmin(m0));
}

// The terms of one i, j pair, all of them: p = 1 ... j - 1 without p = i.
float minPair(float a, const Mat<const float>& X, int i, int j) {
  const float* xi = X.col(i);  // X(p, i) = X(i, p)
  const float* xj = X.col(j);  // X(p, j) = X(j, p)
  const float xij = X(i, j);
  a = minTerms(a, xij, xi, xj, 0, std::min(i, j) - 1);
  if (i + 1 <= j - 1) a = minTerms(a, xij, xi, xj, i, j - 1);
  return a;
}

// The passes of kRowsPerPass rows i each.
int passes(int N) { return (N + kRowsPerPass - 1) / kRowsPerPass; }

// Every pair i != j, j >= 2 of the passes first ... last: a few rows i at a
// time against each row j, so that row j is read from the nearest cache once
// for all of them.
template <class Visit>
void forEachPairOfPasses(int N, int first, int last, Visit visit) {
  for (int i0 = 1 + (first - 1) * kRowsPerPass; i0 <= std::min(N, last * kRowsPerPass); i0 += kRowsPerPass) {
    const int i1 = std::min(N, i0 + kRowsPerPass - 1);
    for (int j = 2; j <= N; ++j)
      for (int i = i0; i <= i1; ++i)
        if (i != j) visit(i, j);
  }
}

// The least of the terms of every pair, from the least cell a. With a run,
// the passes are split among its threads; the pieces share the least term
// found so far, so that each prunes against the others' findings too. Any
// value shared is a term (or a), so a skipped block still holds no smaller
// term, and the least of the pieces' minima is the minimum of all terms,
// whatever the split and the timing.
template <class PairMin>
float minOverPairs(float a, int N, Run* run, PairMin pairMin) {
  const int n = passes(N);
  if (run == nullptr) {
    forEachPairOfPasses(N, 1, n, [&](int i, int j) { a = pairMin(a, i, j); });
    return a;
  }
  std::atomic<float> shared{a};
  const double termsPerPass = static_cast<double>(kRowsPerPass) * N * N / 2.0;
  splitLoop(*run, 1, n, termsPerPass, [&](int first, int last) {
    float m = a;
    for (int p = first; p <= last; ++p) {
      m = std::min(m, shared.load(std::memory_order_relaxed));
      forEachPairOfPasses(N, p, p, [&](int i, int j) { m = pairMin(m, i, j); });
      float seen = shared.load(std::memory_order_relaxed);
      while (m < seen && !shared.compare_exchange_weak(seen, m, std::memory_order_relaxed)) {
      }
    }
  });
  return std::min(a, shared.load());
}

// The stimuli in an order in which neighbours in the data lie close
// together: a chain from the first stimulus, each step to the nearest
// stimulus not yet in it (the first of equals). The blocks of rows of the
// reordered matrix then hold values of one size, and their bounds are tight.
std::vector<int> nearestNeighbourChain(const Mat<const float>& X, int N) {
  std::vector<int> chain{1};
  std::vector<char> taken(static_cast<std::size_t>(N) + 1, 0);
  taken[1] = 1;
  for (int step = 2; step <= N; ++step) {
    const float* from = X.col(chain.back());
    int next = 0;
    for (int k = 1; k <= N; ++k)
      if (!taken[k] && (next == 0 || from[k - 1] < from[next - 1])) next = k;
    chain.push_back(next);
    taken[next] = 1;
  }
  return chain;
}

// The matrix with its stimuli reordered, Y(a, b) = X(chain(a), chain(b)).
// The additive constant does not depend on the order of the stimuli: the
// term of apex i and the pair j, p is the term of apex i and the pair p, j,
// bit for bit ((xij + xip) is the same sum as (xip + xij), and X is
// symmetric), so both orders meet the same set of terms.
std::vector<float> reordered(const Mat<const float>& X, int N, const std::vector<int>& chain) {
  std::vector<float> y(static_cast<std::size_t>(N) * N);
  for (int b = 1; b <= N; ++b) {
    const float* col = X.col(chain[b - 1]);
    for (int a = 1; a <= N; ++a) y[static_cast<std::size_t>(b - 1) * N + (a - 1)] = col[chain[a - 1] - 1];
  }
  return y;
}

// The least and largest value of every column over each block of rows, the
// diagonal left out (it is not data). Rounding is monotone, so for every p
// of block b
//   (xij + xi[p]) - xj[p] >= (xij + least(b, i)) - largest(b, j),
// each side rounded in single precision: a block whose bound is not below
// the running minimum holds no smaller term and is skipped, and the minimum
// stays the one of the full walk, bit for bit.
struct BlockBounds {
  int blocks = 0;                     // per column, padded to whole vectors
  std::vector<float> least, largest;  // (block, column), block fastest

  BlockBounds(const Mat<const float>& X, int N) {
    constexpr int W = static_cast<int>(Lanes::size());
    constexpr float inf = std::numeric_limits<float>::infinity();
    blocks = ((N + kBlockRows - 1) / kBlockRows + W - 1) / W * W;
    // A block without a p (padding, or the diagonal alone) has the bound +inf.
    least.assign(static_cast<std::size_t>(blocks) * N, inf);
    largest.assign(least.size(), 0.0f);
    for (int c = 1; c <= N; ++c) {
      const float* col = X.col(c);
      for (int b = 0; b * kBlockRows < N; ++b) {
        float lo = inf, hi = -inf;
        for (int p = b * kBlockRows; p < std::min(N, (b + 1) * kBlockRows); ++p) {
          if (p == c - 1) continue;
          lo = std::min(lo, col[p]);
          hi = std::max(hi, col[p]);
        }
        least[index(b, c)] = lo;
        largest[index(b, c)] = hi;
      }
    }
  }
  std::size_t index(int b, int c) const { return static_cast<std::size_t>(c - 1) * blocks + b; }
  const float* leastOf(int c) const { return &least[index(0, c)]; }
  const float* largestOf(int c) const { return &largest[index(0, c)]; }
};

// The terms of block b of the i, j pair: p in the block, p < j, p != i.
float minBlock(float a, const Mat<const float>& X, int i, int j, int b) {
  const float* xi = X.col(i);  // X(p, i) = X(i, p)
  const float* xj = X.col(j);  // X(p, j) = X(j, p)
  const float xij = X(i, j);
  const int from = b * kBlockRows, to = std::min(j - 1, from + kBlockRows);  // 0-based p
  const int apex = i - 1;
  if (apex < from || apex >= to) return minTerms(a, xij, xi, xj, from, to);
  a = minTerms(a, xij, xi, xj, from, apex);
  return minTerms(a, xij, xi, xj, apex + 1, to);
}

// The terms of one i, j pair: p = 1 ... j - 1 without p = i, only in the
// blocks whose bound is below the running minimum (the bounds of a vector
// of blocks are tested against the minimum at its start, which can only
// keep more; a bound that is not a number, from infinite data, is walked).
float minBoundedPair(float a, const Mat<const float>& X, const BlockBounds& bounds, int i, int j) {
  constexpr int W = static_cast<int>(Lanes::size());
  const float* least = bounds.leastOf(i);
  const float* largest = bounds.largestOf(j);
  const Lanes vij(X(i, j));
  const int blocks = (j - 2) / kBlockRows + 1;  // the blocks that hold a p < j
  for (int b0 = 0; b0 < blocks; b0 += W) {
    const Lanes bound = (vij + Lanes(&least[b0], stdx::element_aligned)) - Lanes(&largest[b0], stdx::element_aligned);
    const auto walk = !(bound >= Lanes(a));
    if (stdx::none_of(walk)) continue;
    for (int k = stdx::find_first_set(walk); k < W && b0 + k < blocks; ++k)
      if (walk[k]) a = minBlock(a, X, i, j, b0 + k);
  }
  return a;
}

}  // namespace

float additiveConstant(const Mat<const float>& X, int N, Run* run) {
  float a = X(2, 1);
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j <= i - 1; ++j) a = std::min(a, X(i, j));
  if (N < kBoundedFrom) {
    return minOverPairs(a, N, run, [&](float m, int i, int j) { return minPair(m, X, i, j); });
  }
  const std::vector<float> y = reordered(X, N, nearestNeighbourChain(X, N));
  const Mat<const float> Y(y.data(), N, N);
  const BlockBounds bounds(Y, N);
  return minOverPairs(a, N, run, [&](float m, int i, int j) { return minBoundedPair(m, Y, bounds, i, j); });
}

}  // namespace korvex
