// SHEL9: the Shell walk of halving increments, and its linear-time path for
// distinct keys (contract in the header).
#include "kernels/SHEL9.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/view.h"
#include "core/workers.h"

namespace korvex {
namespace {

constexpr int kFastSortFrom = 64;

// The chains r, r + m, r + 2m, ... (r < m) of one increment are sorted
// independently of each other, each by the insertion walk in order of
// position, so they may be walked one chain after another (and in threads)
// with the same moves as the walk across all of them: a group of
// neighbouring chains at a time, whose elements share cache lines.
constexpr int kChainGroup = 16;

void walkChains(float* x, int* y, int N, int m, int first, int last) {
  for (int r = first; r <= last; ++r) {
    for (int j = r; j + m < N; j += m) {
      const float v = x[j + m];
      const int w = y[j + m];
      int i = j;
      while (i >= 0 && v < x[i]) {
        x[i + m] = x[i];
        y[i + m] = y[i];
        i -= m;
      }
      x[i + m] = v;
      y[i + m] = w;
    }
  }
}

// The chains of increment m in groups, the groups split by `split`; small
// increments have few chains, each a group of its own (their elements lie
// close together anyway).
int chainGroup(int m) { return std::clamp(m / 8, 1, kChainGroup); }

template <class Split>
void walkIncrement(float* x, int* y, int N, int m, Split&& split) {
  const int group = chainGroup(m);
  const int groups = (m + group - 1) / group;
  split(groups, [=](int g0, int g1) {
    for (int g = g0; g <= g1; ++g) walkChains(x, y, N, m, g * group, std::min(m, (g + 1) * group) - 1);
  });
}

void shellWalk(float* X, int* Y, int N) {
  for (int m = N / 2; m > 0; m /= 2) walkIncrement(X, Y, N, m, [](int groups, auto body) { body(0, groups - 1); });
}

// The order of a float's bits as an unsigned key: ascending keys are
// ascending values for every value but NaN (-0 comes just before +0).
std::uint32_t orderedBits(float x) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
  return (b & 0x80000000u) != 0 ? ~b : b | 0x80000000u;
}

float fromOrderedBits(std::uint32_t k) { return std::bit_cast<float>((k & 0x80000000u) != 0 ? k & 0x7fffffffu : ~k); }

// Whether some of the first keys are equal (or NaN): then the keys are not
// all distinct, and the radix sort of a large input need not be tried.
constexpr int kProbeFrom = 1 << 16;
constexpr int kProbeKeys = 4096;

bool equalKeysAmongTheFirst(const float* X, int N) {
  std::vector<float> probe(X, X + std::min(N, kProbeKeys));
  for (const float x : probe)
    if (x != x) return true;
  std::sort(probe.begin(), probe.end());
  return std::adjacent_find(probe.begin(), probe.end()) != probe.end();
}

// Sorts distinct keys with their companions (a radix sort of key and
// companion packed in 64 bits, three passes of 11 bits of the key); false
// (and nothing changed) when some keys are NaN or equal.
bool sortDistinct(float* X, int* Y, int N) {
  if (N >= kProbeFrom && equalKeysAmongTheFirst(X, N)) return false;
  std::vector<std::uint64_t> a, b;
  a.resize(static_cast<std::size_t>(N));
  b.resize(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    if (X[i] != X[i]) return false;
    a[i] = (std::uint64_t{orderedBits(X[i])} << 32) | std::bit_cast<std::uint32_t>(Y[i]);
  }
  for (int shift = 32; shift < 64; shift += 11) {
    std::size_t count[2049] = {};
    for (const std::uint64_t v : a) ++count[((v >> shift) & 2047u) + 1];
    for (int d = 0; d < 2048; ++d) count[d + 1] += count[d];
    for (const std::uint64_t v : a) b[count[(v >> shift) & 2047u]++] = v;
    a.swap(b);
  }
  for (int i = 1; i < N; ++i)
    if (!(fromOrderedBits(static_cast<std::uint32_t>(a[i - 1] >> 32)) <
          fromOrderedBits(static_cast<std::uint32_t>(a[i] >> 32))))
      return false;
  for (int i = 0; i < N; ++i) {
    X[i] = fromOrderedBits(static_cast<std::uint32_t>(a[i] >> 32));
    Y[i] = std::bit_cast<int>(static_cast<std::uint32_t>(a[i]));
  }
  return true;
}

}  // namespace

void SHEL9(float* X, int* Y, int N) {
  if (N >= kFastSortFrom && sortDistinct(X, Y, N)) return;
  shellWalk(X, Y, N);
}

void SHEL9(float* X, int* Y, int N, Run& run) {
  if (N >= kFastSortFrom && sortDistinct(X, Y, N)) return;
  for (int m = N / 2; m > 0; m /= 2) {
    // A few moves of each element of a chain group, as a rough cost.
    const double workPerGroup = 4.0 * chainGroup(m) * (static_cast<double>(N) / m);
    walkIncrement(X, Y, N, m, [&](int groups, auto body) { splitLoop(run, 0, groups - 1, workPerGroup, body); });
  }
}

}  // namespace korvex
