// The workers of a run: every piece of a split loop runs exactly once, on
// as many threads as the run has; the items of the loop are covered once,
// in consecutive pieces; an exception of a piece reaches the caller, and
// the workers serve the next loop after it; a run of one thread, or a loop
// too small to pay, stays on the calling thread.
#include "core/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/run.h"

namespace korvex {
namespace {

TEST(Workers, EveryItemIsCoveredOnceInConsecutivePieces) {
  for (const int threads : {2, 3, 7, 16}) {
    korvex::Run run;
    run.settings.threads = threads;
    run.settings.threadsAtAnySize = true;
    for (const int items : {1, 2, 5, 16, 17, 100, 1000}) {
      std::vector<std::atomic<int>> seen(static_cast<std::size_t>(items) + 1);
      std::atomic<int> pieces{0};
      splitLoop(run, 1, items, 1.0, [&](int from, int to) {
        ASSERT_LE(from, to);
        ++pieces;
        for (int i = from; i <= to; ++i) ++seen[static_cast<std::size_t>(i)];
      });
      for (int i = 1; i <= items; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)].load(), 1) << items << " items";
      EXPECT_LE(pieces.load(), items);
    }
  }
}

TEST(Workers, ThePiecesRunOnTheRunsThreads) {
  korvex::Run run;
  run.settings.threads = 4;
  run.settings.threadsAtAnySize = true;
  std::mutex lock;
  std::set<std::thread::id> ids;
  for (int loop = 0; loop < 50; ++loop)
    splitLoop(run, 1, 64, 1.0, [&](int, int) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const std::lock_guard<std::mutex> held(lock);
      ids.insert(std::this_thread::get_id());
    });
  EXPECT_GE(ids.size(), 2u);
  EXPECT_LE(ids.size(), 4u);
  ASSERT_TRUE(run.workers);
  EXPECT_EQ(run.workers->threads(), 4);
}

TEST(Workers, AnExceptionOfAPieceReachesTheCallerAndTheNextLoopRuns) {
  korvex::Run run;
  run.settings.threads = 3;
  run.settings.threadsAtAnySize = true;
  EXPECT_THROW(splitLoop(run, 1, 30, 1.0,
                         [](int from, int to) {
                           if (from <= 17 && 17 <= to) throw std::runtime_error("piece of item 17");
                         }),
               std::runtime_error);
  std::atomic<int> sum{0};
  splitLoop(run, 1, 30, 1.0, [&](int from, int to) {
    for (int i = from; i <= to; ++i) sum += i;
  });
  EXPECT_EQ(sum.load(), 465);
}

TEST(Workers, OneThreadOrSmallWorkStaysOnTheCallingThread) {
  korvex::Run one;
  one.settings.threads = 1;
  korvex::Run many;
  many.settings.threads = 8;  // the work below is far too small to pay
  for (korvex::Run* run : {&one, &many}) {
    int calls = 0;
    const std::thread::id caller = std::this_thread::get_id();
    splitLoop(*run, 1, 100, 1.0, [&](int from, int to) {
      ++calls;
      EXPECT_EQ(from, 1);
      EXPECT_EQ(to, 100);
      EXPECT_EQ(std::this_thread::get_id(), caller);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(run->workers);
  }
}

TEST(Workers, ACountOfZeroIsTheMachinesCores) {
  EXPECT_EQ(resolvedThreads(0), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_EQ(resolvedThreads(5), 5);
}

}  // namespace
}  // namespace korvex
