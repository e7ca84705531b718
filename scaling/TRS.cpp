#include "scaling/TRS.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/view.h"
#include "core/workers.h"

namespace korvex {
namespace {

// The pooling walk adds one value at a time to a single-precision running
// sum, and a pooled block holds one value m repeated. Inside one binade of
// the sum every addition of m rounds to the same multiple d of the sum's
// unit in the last place (after at most one step that fixes the parity of a
// tie), so a stretch of additions has the exact closed form s + t*d, and the
// stopping test m <= (s + t*d) / (c + t) is monotone in t (the quotient of
// two linear functions, rounded monotonically): the first t that stops is
// found by bisection. Every sum, count and mean is thus the one the
// element-by-element walk computes, bit for bit.
struct Walk {
  float sum;
  float count;
  float mean;
};

constexpr float kExactCount = 16777216.0f;  // counts stay exact integers below 2^24
constexpr int kShortRun =
    32;  // shorter runs are cheaper added one by one (the closed form costs a few divisions a binade)

// A stretch of closed-form additions: the sum is units * 2^(exponent - 150)
// with 2^23 <= units < 2^24 (the exponent field of the sum), and every
// addition adds step units.
struct Stretch {
  std::uint32_t exponent;
  std::int64_t units;
  std::int64_t step;
};

// The exponent field and integer significand of a positive finite float.
void unpack(float x, std::uint32_t& exponent, std::int64_t& significand) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  exponent = bits >> 23;
  significand = bits & 0x7fffffu;
  if (exponent == 0) {
    exponent = 1;  // subnormal: same scale as the smallest normal binade
  } else {
    significand |= 0x800000;
  }
}

// m / 2^(shift) rounded to the nearest integer, ties to even; `tie` tells
// whether the quotient lay exactly halfway.
std::int64_t roundedShift(std::int64_t m, int shift, bool& tie) {
  tie = false;
  if (shift <= 0) return shift < -40 ? (std::int64_t{1} << 40) : m << -shift;
  if (shift > 40) return 0;
  const std::int64_t q = m >> shift;
  const std::int64_t r = m - (q << shift);
  const std::int64_t half = std::int64_t{1} << (shift - 1);
  tie = r == half;
  // Without branches: the rounding direction follows the data and would be
  // mispredicted half of the time.
  return q + (static_cast<std::int64_t>(r > half) | (static_cast<std::int64_t>(tie) & (q & 1)));
}

// The sum after t additions of the stretch (exact: it stays in the binade).
float stretchSum(const Stretch& s, std::int64_t t) {
  const auto units = static_cast<std::uint32_t>(s.units + t * s.step);
  return std::bit_cast<float>((s.exponent << 23) | (units & 0x7fffffu));
}

// Closed-form additions of m to w.sum: the number T (<= limit) of additions
// that stay in the sum's binade, with their stretch; T = 0 when the closed
// form does not hold (then the caller adds one element).
int closedFormStretch(const Walk& w, float m, int limit, Stretch& s) {
  if (limit < kShortRun) return 0;
  if (!(w.sum >= FLT_MIN) || !(w.sum <= FLT_MAX) || !(m >= 0.0f) || !(m <= FLT_MAX)) return 0;
  if (!(w.count + static_cast<float>(limit) < kExactCount)) return 0;
  std::uint32_t me = 0;
  std::int64_t mu = 0;
  unpack(w.sum, s.exponent, s.units);
  unpack(m, me, mu);
  bool tie = false;
  s.step = roundedShift(mu, static_cast<int>(s.exponent) - static_cast<int>(me), tie);
  const std::int64_t room = (std::int64_t{1} << 24) - 1 - s.units;
  if (s.step > room) return 0;
  // A tie rounds to the even sum: from an odd sum the first addition takes
  // the other neighbour, so that one goes by itself.
  if (tie && (s.units & 1) != 0) return 0;
  if (s.step == 0) return limit;
  const std::int64_t T = room / s.step;
  return static_cast<int>(T < limit ? T : limit);
}

// The walk after t additions of the stretch.
Walk advanced(const Walk& w, const Stretch& s, int t) {
  Walk r;
  r.sum = stretchSum(s, t);
  r.count = w.count + static_cast<float>(t);
  r.mean = r.sum / r.count;
  return r;
}

// n additions of m (n < kShortRun) to the walk when none of their means can
// reach m, so that the walk would not stop among them: then the additions
// are made without dividing or testing (one division at the end) and true
// is returned; otherwise the walk is left as it was. With m > 0 and a
// non-negative sum the partial sums grow, so each lies within t half units
// in the last place of the last sum S of the exact s + t*m, and its mean is
// at most (s + t*(m + ulp(S)/2)) / (c + t), a ratio monotone in t: below
// the midpoint under m at t = 1 and t = n (with room for the rounding of the
// test itself), every mean rounds below m.
bool absorbShortRunWithoutStop(Walk& w, float m, int n) {
  if (n <= 0 || !(m > 0.0f) || !(m <= FLT_MAX) || !(w.sum >= 0.0f)) return false;
  if (!(w.count + static_cast<float>(n) < kExactCount)) return false;
  float sum = w.sum;
  for (int t = 0; t < n; ++t) sum += m;
  if (!(sum <= FLT_MAX)) return false;
  // sum and m are positive and finite: their neighbours are one bit pattern away.
  const auto neighbour = [](float x, int step) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) + step); };
  const double halfUnit = 0.5 * (static_cast<double>(neighbour(sum, 1)) - static_cast<double>(sum));
  const double mid = 0.5 * (static_cast<double>(m) + static_cast<double>(neighbour(m, -1)));
  const double step = static_cast<double>(m) + halfUnit;
  const double c = static_cast<double>(w.count);
  constexpr double kRoom = 1.0 + 0x1p-40;
  auto below = [&](double t) { return (static_cast<double>(w.sum) + t * step) * kRoom < (c + t) * mid; };
  if (!below(1.0) || !below(static_cast<double>(n))) return false;
  w.sum = sum;
  w.count += static_cast<float>(n);
  w.mean = w.sum / w.count;
  return true;
}

// Absorbs up to `limit` elements of value m whose predecessor also has
// value m, one at a time as the walk does, stopping after the first whose
// mean is not below m. Returns the number absorbed and sets `stopped`.
int absorbEqualRun(Walk& w, float m, int limit, bool& stopped) {
  int taken = 0;
  stopped = false;
  while (taken < limit) {
    Stretch d{};
    const int T = closedFormStretch(w, m, limit - taken, d);
    if (T >= 2) {
      const Walk last = advanced(w, d, T);
      if (!(m <= last.mean)) {
        w = last;
        taken += T;
        continue;
      }
      int lo = 0, hi = T;  // the test fails at lo (or lo = 0) and holds at hi
      while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (m <= advanced(w, d, mid).mean ? hi : lo) = mid;
      }
      w = advanced(w, d, hi);
      stopped = true;
      return taken + hi;
    }
    if (limit - taken < kShortRun && absorbShortRunWithoutStop(w, m, limit - taken)) return limit;
    w.sum += m;
    w.count += 1.0f;
    w.mean = w.sum / w.count;
    ++taken;
    if (m <= w.mean) {
      stopped = true;
      return taken;
    }
  }
  return taken;
}

// The pooled blocks of the sorted positions walked so far, as a stack: the
// value of block b in val(b), its length in len(b). The stack lives in the
// caller's arrays (block b never lies beyond position b).
struct Blocks {
  Vec<float> val;
  Vec<float> lenStore;
  int top = 0;

  int len(int b) const { return std::bit_cast<int>(lenStore(b)); }
  void setLen(int b, int n) { lenStore(b) = std::bit_cast<float>(n); }
  // Pushes a block, joining it to the top block when the values are the
  // same bits (equal values are indistinguishable to the walk).
  void push(float v, int n) {
    if (top > 0 && std::bit_cast<std::uint32_t>(val(top)) == std::bit_cast<std::uint32_t>(v)) {
      setLen(top, len(top) + n);
      return;
    }
    ++top;
    val(top) = v;
    setLen(top, n);
  }
};

// A value v at sorted position i below the top block: pools it with its
// predecessors as the walk does, one element at a time, and pushes the
// pooled block. Returns the first position of the lowest block the walk
// read (the one it stopped at), or 0 when it emptied the stack.
int poolViolator(Blocks& st, float v, int i) {
  Walk w{v, 1.0f, v};
  int pooled = 1;
  for (;;) {
    const float m = st.val(st.top);
    const int k = st.len(st.top);
    bool stopped = false;
    const int t = absorbEqualRun(w, m, k - 1, stopped);
    if (stopped) {
      st.setLen(st.top, k - t);
      st.push(w.mean, pooled + t);
      return i - pooled - k + 1;
    }
    w.sum += m;
    w.count += 1.0f;
    w.mean = w.sum / w.count;
    pooled += k;
    --st.top;
    if (st.top == 0) {
      st.push(w.mean, pooled);
      return 0;
    }
    if (st.val(st.top) <= w.mean) {
      const int low = i - pooled - st.len(st.top) + 1;
      st.push(w.mean, pooled);
      return low;
    }
  }
}

// One step of the walk: the value v at sorted position i onto the stack,
// whose blocks end at position i - 1. Returns the first position of the
// lowest block the step read, or 0 when it reached below the stack.
int walkStep(Blocks& st, float v, int i) {
  if (st.top > 0 && st.val(st.top) > v) return poolViolator(st, v, i);
  const int low = st.top > 0 ? i - st.len(st.top) : 0;
  st.push(v, 1);
  return low;
}

// The blocks of the stack back to positions 1 ... nobs of H, last block
// first (block b starts at or after position b, so no block value is
// overwritten before it is read).
void expandBlocks(const Blocks& st, Vec<float> H, int nobs) {
  int q = nobs;
  for (int b = st.top; b >= 1; --b) {
    const float value = st.val(b);
    for (int n = st.len(b); n > 0; --n) H(q--) = value;
  }
}

// --- The walk in segments, for a long partition in the run's threads. ---
//
// Each segment of sorted positions is first walked on a stack of its own,
// in threads. The walk of the whole sequence then takes the segments in
// order: a segment's steps are walked again on the stack of all before it
// until the two walks agree from then on, and the rest of the segment's own
// stack is taken as it is. They agree from step i on when, after step i,
// the blocks above some position p are the same in both stacks (same
// extents, same bits) and no later step of the segment's own walk reads a
// block at or below p: every later step then reads the same blocks, adds
// the same values in the same order and leaves the same blocks in both.

// What the segment's own walk left after step i: the least first position
// of the lowest block that a later step read (0: below the segment), and the
// top block.
struct StepRecord {
  int laterLow;
  int topLength;
  float topValue;
};

// Steps recorded at the start of each segment: beyond them a segment whose
// walks have not yet agreed is walked again to its end.
constexpr int kRecordedSteps = 1 << 16;
// Rough operations of one step of the walk, to decide whether threads pay.
constexpr double kWalkWorkPerStep = 40.0;

struct Segment {
  int first = 0;
  int last = 0;
  int top = 0;  // blocks of the segment's own walk, at first ... first + top - 1
  int recorded = 0;                      // steps recorded
  std::unique_ptr<StepRecord[]> steps;  // each written before it is read
};

// The segment's own walk on a stack at its own positions of H and V (the
// block values and lengths), reading the values from G.
void walkSegment(Segment& s, Vec<const float> G, Vec<float> H, Vec<float> V) {
  const int length = s.last - s.first + 1;
  Blocks st{H.sub(s.first, length), V.sub(s.first, length)};
  const int recorded = std::min(length, kRecordedSteps);
  s.recorded = recorded;
  s.steps = std::make_unique_for_overwrite<StepRecord[]>(static_cast<std::size_t>(recorded));
  int laterLow = std::numeric_limits<int>::max();
  for (int i = s.first; i <= s.last; ++i) {
    const int low = walkStep(st, G(i), i);
    const int r = i - s.first;
    if (r < recorded) {
      s.steps[static_cast<std::size_t>(r)] = StepRecord{low, st.len(st.top), st.val(st.top)};
    } else {
      laterLow = std::min(laterLow, low);
    }
  }
  for (int r = recorded - 1; r >= 0; --r) {  // each step's own low to the least of the later ones
    StepRecord& step = s.steps[static_cast<std::size_t>(r)];
    const int low = step.laterLow;
    step.laterLow = laterLow;
    laterLow = std::min(laterLow, low);
  }
  s.top = st.top;
}

// The segment's steps walked again on the whole stack `st` (whose blocks end
// at position s.first - 1) until the two walks agree; then the rest of the
// segment's own blocks go onto `st`. H and V hold both stacks.
void joinSegment(Blocks& st, const Segment& s, Vec<const float> G, Vec<float> H, Vec<float> V,
                 std::vector<float>& keptValue, std::vector<int>& keptLength) {
  // The steps walked again may overwrite the first of the segment's own
  // blocks (the whole stack's top never passes the step's position).
  const int kept = std::min(s.top, s.recorded);
  keptValue.assign(H.at(s.first), H.at(s.first) + kept);
  keptLength.resize(static_cast<std::size_t>(kept));
  for (int j = 0; j < kept; ++j) keptLength[static_cast<std::size_t>(j)] = std::bit_cast<int>(V(s.first + j));

  int p = s.first - 1;  // the blocks above p are the same in both stacks
  int i = s.first;
  for (; i <= s.last; ++i) {
    walkStep(st, G(i), i);
    const int r = i - s.first;
    if (r >= s.recorded) continue;
    const StepRecord& own = s.steps[static_cast<std::size_t>(r)];
    const int length = st.len(st.top);
    const bool sameTop = length == own.topLength &&
                         std::bit_cast<std::uint32_t>(st.val(st.top)) == std::bit_cast<std::uint32_t>(own.topValue);
    // With the same top block the blocks above p stay the same: a step
    // that read only blocks above p leaves p, one that read at or below p
    // ended its top block past a block boundary at or below p.
    p = sameTop ? std::min(p, i - length) : i;
    if (own.laterLow > p) break;
  }
  if (i > s.last) return;  // walked to the end: nothing of the own stack is left

  // The whole stack down to position p, then the own blocks above p.
  int position = i;
  while (position > p) position -= st.len(st.top--);
  assert(position == p);  // p is a block boundary of both stacks
  int j = 0;
  for (position = s.first - 1; position < p; ++j)
    position += j < kept ? keptLength[static_cast<std::size_t>(j)] : std::bit_cast<int>(V(s.first + j));
  assert(position == p);
  const int from = std::max(j, kept);
  const int inPlace = s.top - from;
  const int to = st.top + 1 + (from - j);
  if (inPlace > 0) {
    std::memmove(H.at(to), H.at(s.first + from), sizeof(float) * static_cast<std::size_t>(inPlace));
    std::memmove(V.at(to), V.at(s.first + from), sizeof(float) * static_cast<std::size_t>(inPlace));
  }
  for (; j < kept; ++j) {
    ++st.top;
    st.val(st.top) = keptValue[static_cast<std::size_t>(j)];
    st.setLen(st.top, keptLength[static_cast<std::size_t>(j)]);
  }
  st.top += std::max(inPlace, 0);
}

}  // namespace

void TRS(Vec<float> V, Vec<float> H, Vec<const int> P, int nobs) {
  if (nobs <= 0) return;

  for (int q = 1; q <= nobs; ++q) H(q) = V(P(q));

  // V is free once read: it holds the block lengths; H(1 .. top) the
  // block values, H(i) the next value still to walk.
  Blocks st{H, V};
  for (int i = 1; i <= nobs; ++i) walkStep(st, H(i), i);
  expandBlocks(st, H, nobs);

  for (int q2 = 1; q2 <= nobs; ++q2) V(q2) = H(q2);
  for (int q2 = 1; q2 <= nobs; ++q2) H(P(q2)) = V(q2);
}

void TRS(Vec<float> V, Vec<float> H, Vec<const int> P, int nobs, Run& run) {
  int pieces = 1;
  const Workers* workers = detail::workersFor(run, nobs, kWalkWorkPerStep, pieces);
  const int segments = workers == nullptr ? 1 : std::min(pieces, workers->threads());
  if (segments <= 1) {
    TRS(V, H, P, nobs);
    return;
  }

  // The values in sorted order, kept apart for the steps walked again.
  // (Not cleared: every value is written before it is read.)
  const auto sorted = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(nobs));
  const Vec<float> G(sorted.get(), nobs);
  splitLoop(run, 1, nobs, 4.0, [&](int from, int to) {
    for (int q = from; q <= to; ++q) G(q) = V(P(q));
  });

  std::vector<Segment> parts(static_cast<std::size_t>(segments));
  for (int k = 0; k < segments; ++k) {
    parts[static_cast<std::size_t>(k)].first = 1 + static_cast<int>(static_cast<long long>(nobs) * k / segments);
    parts[static_cast<std::size_t>(k)].last = static_cast<int>(static_cast<long long>(nobs) * (k + 1) / segments);
  }
  splitLoop(run, 0, segments - 1, kWorkPerPiece, [&](int from, int to) {
    for (int k = from; k <= to; ++k) walkSegment(parts[static_cast<std::size_t>(k)], G, H, V);
  });

  Blocks st{H, V};
  st.top = parts[0].top;
  std::vector<float> keptValue;
  std::vector<int> keptLength;
  for (int k = 1; k < segments; ++k) joinSegment(st, parts[static_cast<std::size_t>(k)], G, H, V, keptValue, keptLength);
  expandBlocks(st, H, nobs);

  splitLoop(run, 1, nobs, 2.0, [&](int from, int to) {
    for (int q = from; q <= to; ++q) V(q) = H(q);
  });
  splitLoop(run, 1, nobs, 4.0, [&](int from, int to) {
    for (int q = from; q <= to; ++q) H(P(q)) = V(q);
  });
}

}  // namespace korvex
