#include "core/workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/run.h"

namespace korvex {

// One loop at a time: the caller publishes it under the lock and wakes the
// workers it needs; each of them takes pieces until none is left and
// reports its end; the caller returns when every worker it woke has ended,
// so that nothing of the loop outlives the call.
struct Workers::Shared {
  std::mutex lock;
  std::condition_variable wake, ended;
  std::uint64_t generation = 0;
  bool stopping = false;
  int needed = 0;  // workers taking part in the current loop
  int busy = 0;    // of them, those not yet ended
  void (*piece)(void*, int) = nullptr;
  void* context = nullptr;
  int pieces = 0;
  std::atomic<int> next{0};
  std::vector<std::exception_ptr> errors;  // one per piece
  std::vector<std::jthread> threads;

  void takePieces() {
    for (int p; (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
      try {
        piece(context, p);
      } catch (...) {
        errors[static_cast<std::size_t>(p)] = std::current_exception();
      }
    }
  }

  void work(int index) {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> held(lock);
        wake.wait(held, [&] { return stopping || (generation != seen && index < needed); });
        if (stopping) return;
        seen = generation;
      }
      takePieces();
      std::lock_guard<std::mutex> held(lock);
      if (--busy == 0) ended.notify_one();
    }
  }
};

Workers::Workers(int threads) : shared_(std::make_unique<Shared>()) {
  for (int w = 0; w < threads - 1; ++w) shared_->threads.emplace_back([s = shared_.get(), w] { s->work(w); });
}

Workers::~Workers() {
  {
    std::lock_guard<std::mutex> held(shared_->lock);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
  shared_->threads.clear();  // joins
}

int Workers::threads() const { return static_cast<int>(shared_->threads.size()) + 1; }

void Workers::run(int pieces, void (*piece)(void*, int), void* context) {
  Shared& s = *shared_;
  const int needed = std::min(static_cast<int>(s.threads.size()), pieces - 1);
  {
    std::lock_guard<std::mutex> held(s.lock);
    s.piece = piece;
    s.context = context;
    s.pieces = pieces;
    s.errors.assign(static_cast<std::size_t>(pieces), nullptr);
    s.next.store(0, std::memory_order_relaxed);
    s.needed = needed;
    s.busy = needed;
    ++s.generation;
  }
  s.wake.notify_all();
  s.takePieces();
  {
    std::unique_lock<std::mutex> held(s.lock);
    s.ended.wait(held, [&] { return s.busy == 0; });
    s.needed = 0;
  }
  for (const std::exception_ptr& e : s.errors)
    if (e) std::rethrow_exception(e);
}

void WorkersDeleter::operator()(Workers* w) const { delete w; }

int resolvedThreads(int requested) {
  if (requested > 0) return requested;
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

namespace detail {

// A few pieces for each thread, taken in turn: a thread whose pieces are
// cheap (pruned, cached) takes more of them.
constexpr int kPiecesPerThread = 4;

Workers* workersFor(Run& run, long long items, double workPerItem, int& pieces) {
  pieces = 1;
  const int threads = run.settings.threads;
  if (threads <= 1 || items <= 1) return nullptr;
  const double work = static_cast<double>(items) * workPerItem;
  const long long byWork = run.settings.threadsAtAnySize ? items : static_cast<long long>(work / kWorkPerPiece);
  pieces = static_cast<int>(std::min<long long>({byWork, items, static_cast<long long>(threads) * kPiecesPerThread}));
  if (pieces <= 1) {
    pieces = 1;
    return nullptr;
  }
  if (!run.workers) run.workers.reset(new Workers(threads));
  return run.workers.get();
}

}  // namespace detail

}  // namespace korvex
