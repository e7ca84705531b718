// The formatted-record layer on the records the report writes most: a row
// of a configuration listing, a row of E fields, and a data card read with
// a run-time format.
#include "format/FORMAT.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "format/ITEMS.h"

namespace {

using namespace korvex::fmt;

// The format is fetched before the loop, so only the write is timed. One integer and six floats
// fill the seven fields of a single 88-column record (11 + 5 + 72).
void BM_WriteFixedRow(benchmark::State& state) {
  const Format& f = cached("(I11,5X,6F12.4)");
  const int j = 17;
  const std::vector<float> x{0.1234f, -1.5f, 12.25f, -0.0004f, 3.0f, 1000.0f};
  const Item items[] = {item(j), item(x)};
  for (auto _ : state) benchmark::DoNotOptimize(write(f, items));
}
BENCHMARK(BM_WriteFixedRow);

void BM_WriteGeneralRow(benchmark::State& state) {
  const Format& f = cached("(6X,10G12.4)");
  std::vector<float> x(10);
  // Runs from -3.0 at i = 0 to 107.97 at i = 9. No value is below 0.1 in size or reaches 10^4, so
  // G12.4 takes its fixed-point form throughout; BM_WriteG also reaches the exponent form.
  for (int i = 0; i < 10; ++i) x[static_cast<size_t>(i)] = 1.37f * static_cast<float>(i * i) - 3.0f;
  const Item items[] = {item(x)};
  for (auto _ : state) benchmark::DoNotOptimize(write(f, items));
}
BENCHMARK(BM_WriteGeneralRow);

void BM_ReadDataCard(benchmark::State& state) {
  const Format f = Format::parse("(10F5.2)");
  // Fields of five columns, with and without a point: under F5.2 "  314" gets two implied decimals
  // and reads as 3.14, while " 2.71" keeps its own point.
  const std::vector<std::string> recs{"  314 2.71 -1.5   12  0.5    1   22  333 4444 5.555"};
  std::vector<float> x(10);
  const Item items[] = {item(x)};
  for (auto _ : state) {
    // A new source in every pass, inside the timed part, so that each read starts at the first
    // record.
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

}  // namespace

BENCHMARK_MAIN();
