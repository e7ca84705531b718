// The formatted-record layer on the records the report writes most: a row
// of a configuration listing, a row of E fields, and a data card read with
// a run-time format; and each editor alone on a row of many fields, with
// the time per field as the counter "per_field".
#include "format/format.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "format/items.h"

namespace {

using namespace korvex::fmt;

// The record is 11 + 5 + 6 * 12 = 88 columns wide. The format and the items are prepared before
// the loop, so the time is that of write alone.
void BM_WriteFixedRow(benchmark::State& state) {
  FormatCache cache;
  const Format& f = cache.get("(I11,5X,6F12.4)");
  const int j = 17;
  const std::vector<float> x{0.1234f, -1.5f, 12.25f, -0.0004f, 3.0f, 1000.0f};
  const Item items[] = {item(j), item(x)};
  for (auto _ : state) benchmark::DoNotOptimize(write(f, items));
}
BENCHMARK(BM_WriteFixedRow);

void BM_WriteGeneralRow(benchmark::State& state) {
  FormatCache cache;
  const Format& f = cache.get("(6X,10G12.4)");
  std::vector<float> x(10);
  for (int i = 0; i < 10; ++i) x[static_cast<size_t>(i)] = 1.37f * static_cast<float>(i * i) - 3.0f;
  const Item items[] = {item(x)};
  for (auto _ : state) benchmark::DoNotOptimize(write(f, items));
}
BENCHMARK(BM_WriteGeneralRow);

void BM_ReadDataCard(benchmark::State& state) {
  const Format f = Format::parse("(10F5.2)");
  // Under F5.2 a field without a point takes its last two digits as decimals, so 314 reads as
  // 3.14, while 2.71 keeps its own point.
  const std::vector<std::string> recs{"  314 2.71 -1.5   12  0.5    1   22  333 4444 5.555"};
  std::vector<float> x(10);
  const Item items[] = {item(x)};
  for (auto _ : state) {
    // Each pass needs a new source to start again at the first record, so its construction is
    // timed too.
    VectorSource src(recs);
    benchmark::DoNotOptimize(read(f, src, items));
  }
}
BENCHMARK(BM_ReadDataCard);

void BM_ParseFormat(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        Format::parse("(//' JOB TITLE: ',A80//' DATA SPECIFICATIONS-'//'  NROW',T50,I5,T58,'ROWS')"));
}
BENCHMARK(BM_ParseFormat);

// One field kind alone: FIELDS values over several decades and both signs
// in one record, so that the per-field cost dominates the record's.
constexpr int FIELDS = 100;

// The exponent i % 7 - 3 cycles through -3 to 3 while the sign alternates; 7 is odd, so each
// decade occurs with both signs. The last factor varies the digits: i = 0 gives 0.001, i = 1 gives
// -0.010137.
std::vector<float> spreadValues() {
  std::vector<float> x(FIELDS);
  for (int i = 0; i < FIELDS; ++i)
    x[static_cast<size_t>(i)] =
        (i % 2 ? -1.0f : 1.0f) * std::pow(10.0f, static_cast<float>(i % 7 - 3)) * (1.0f + 0.0137f * i);
  return x;
}

// The rate flag yields fields per second over all iterations, and the inversion turns that into
// seconds per field: 1000 passes in 0.01 s give 1e7 fields per second, hence 100 ns.
void perField(benchmark::State& state) {
  state.counters["per_field"] =
      benchmark::Counter(FIELDS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The item must hold FIELDS values and the repeat count in text must match, since perField divides
// by FIELDS; the formats spell out 100, so change them together.
void writeFields(benchmark::State& state, const char* text, const Item& it) {
  const Format f = Format::parse(text);
  for (auto _ : state) benchmark::DoNotOptimize(write(f, std::span<const Item>(&it, 1)));
  perField(state);
}

void BM_WriteF(benchmark::State& state) {
  const std::vector<float> x = spreadValues();
  writeFields(state, "(100F12.4)", item(x));
}
BENCHMARK(BM_WriteF);

void BM_WriteE(benchmark::State& state) {
  const std::vector<float> x = spreadValues();
  writeFields(state, "(100E14.6)", item(x));
}
BENCHMARK(BM_WriteE);

// By the Fortran rule for G12.4, magnitudes from 0.1 up to 10000 print in fixed form and smaller
// ones with an exponent, so the spread values take both paths.
void BM_WriteG(benchmark::State& state) {
  const std::vector<float> x = spreadValues();
  writeFields(state, "(100G12.4)", item(x));
}
BENCHMARK(BM_WriteG);

void BM_WriteI(benchmark::State& state) {
  std::vector<int> k(FIELDS);
  // The largest magnitude is 99 * 99 * 37 = 362637, seven characters with its sign, which fits I8.
  for (int i = 0; i < FIELDS; ++i) k[static_cast<size_t>(i)] = (i % 2 ? -1 : 1) * i * i * 37;
  writeFields(state, "(100I8)", item(k));
}
BENCHMARK(BM_WriteI);

void BM_WriteA(benchmark::State& state) {
  std::vector<std::string> s(FIELDS);
  for (int i = 0; i < FIELDS; ++i) s[static_cast<size_t>(i)] = std::string(4, static_cast<char>('A' + i % 26));
  writeFields(state, "(100A6)", item(s));
}
BENCHMARK(BM_WriteA);

void readFields(benchmark::State& state, const char* text, const std::string& rec, const Item& it) {
  const Format f = Format::parse(text);
  const std::vector<std::string> recs{rec};
  for (auto _ : state) {
    VectorSource src(recs);
    benchmark::DoNotOptimize(read(f, src, std::span<const Item>(&it, 1)));
  }
  perField(state);
}

void BM_ReadF(benchmark::State& state) {
  const std::vector<float> v = spreadValues();
  const Item it = item(v);
  // The writer makes the input, untimed, so the reader gets fields laid out exactly as F12.4
  // prints them.
  const std::vector<std::string> recs = write(Format::parse("(100F12.4)"), std::span<const Item>(&it, 1));
  std::vector<float> x(FIELDS);
  readFields(state, "(100F12.4)", recs[0], item(x));
}
BENCHMARK(BM_ReadF);

void BM_ReadFNoPoint(benchmark::State& state) {
  std::string rec;
  for (int i = 0; i < FIELDS; ++i) {
    // The number is 100 + (i * 97) % 900, three digits, with a minus at every third i. For i = 0
    // the field is -100, read under F6.2 as -1.00.
    const std::string t = (i % 3 == 0 ? "-" : "") + std::to_string(100 + i * 97 % 900);
    rec += std::string(6 - t.size(), ' ') + t;
  }
  std::vector<float> x(FIELDS);
  readFields(state, "(100F6.2)", rec, item(x));
}
BENCHMARK(BM_ReadFNoPoint);

void BM_ReadI(benchmark::State& state) {
  std::string rec;
  for (int i = 0; i < FIELDS; ++i) {
    const std::string t = std::to_string((i % 2 ? -1 : 1) * i * i * 37);
    // The padding count is unsigned, so t must not exceed the field width of 8; the longest here
    // has 7 characters.
    rec += std::string(8 - t.size(), ' ') + t;
  }
  std::vector<int> k(FIELDS);
  readFields(state, "(100I8)", rec, item(k));
}
BENCHMARK(BM_ReadI);

}  // namespace

BENCHMARK_MAIN();
