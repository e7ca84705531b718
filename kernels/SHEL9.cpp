// SHEL9: Shell sort of the keys X(1..N) into ascending order by halving
// increments N/2, N/4, ..., 1; the companions Y (4-byte items, moved but never
// read) follow their keys.
//
// Only a strictly smaller key moves down, so two equal keys are never
// exchanged directly; the sort is still not stable (a key may pass equal
// keys m places apart), and the order it leaves among equal keys is part of
// the behaviour that later iterations start from. N <= 1 changes nothing.
//
// Keys that are all distinct (no two compare equal, no NaN) have exactly
// one ascending order, which the Shell walk reaches as any sort does: such
// inputs of some size are sorted in linear time (by radix) on a copy, which
// is checked for equal neighbours; when there are any, the copy is dropped and the
// Shell walk decides the order of the ties.
#include "kernels/SHEL9.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "core/view.h"

namespace korvex {
namespace {

constexpr int kFastSortFrom = 64;

void shellWalk(float* X, int* Y, int N) {
  Vec<float> x(X, N);
  Vec<int> y(Y, N);
  for (int m = N / 2; m > 0; m /= 2) {
    for (int j = 1; j <= N - m; ++j) {
      for (int i = j; i >= 1; i -= m) {
        const int l = i + m;
        if (!(x(l) < x(i))) break;
        const float hx = x(i);
        x(i) = x(l);
        x(l) = hx;
        const int hy = y(i);
        y(i) = y(l);
        y(l) = hy;
      }
    }
  }
}

// The order of a float's bits as an unsigned key: ascending keys are
// ascending values for every value but NaN (-0 comes just before +0).
std::uint32_t orderedBits(float x) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
  return (b & 0x80000000u) != 0 ? ~b : b | 0x80000000u;
}

float fromOrderedBits(std::uint32_t k) { return std::bit_cast<float>((k & 0x80000000u) != 0 ? k & 0x7fffffffu : ~k); }

// Sorts distinct keys with their companions (a radix sort of key and
// companion packed in 64 bits, three passes of 11 bits of the key); false
// (and nothing changed) when some keys are NaN or equal.
bool sortDistinct(float* X, int* Y, int N) {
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

}  // namespace korvex
