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

// One loop at a time. The caller publishes it under the lock (its number,
// the piece function and its context) and wakes the workers; everyone, the
// caller too, claims pieces from one counter that carries the loop's number
// beside the next piece, so that a worker that wakes late claims nothing of
// a loop that has ended or of a later one. The caller returns when every
// piece has ended: a loop never waits for a worker that is slow to wake
// (on a loaded machine the caller may run every piece itself), and nothing
// of the loop is touched after its last piece.
struct Workers::Shared {
  std::mutex lock;
  std::condition_variable wake, ended;
  std::uint32_t loop = 0;  // the current loop's number
  bool stopping = false;
  void (*piece)(void*, int) = nullptr;
  void* context = nullptr;
  int pieces = 0;
  std::atomic<std::uint64_t> claim{0};  // loop number << 32 | next piece
  std::atomic<int> done{0};             // pieces of the loop that have ended
  std::vector<std::exception_ptr> errors;  // one per piece
  std::vector<std::jthread> threads;

  // Runs pieces of loop `number` while there are any left.
  void takePieces(std::uint32_t number, void (*f)(void*, int), void* c, int count) {
    std::uint64_t seen = claim.load(std::memory_order_acquire);
    for (;;) {
      if (static_cast<std::uint32_t>(seen >> 32) != number) return;
      const int p = static_cast<int>(seen & 0xffffffffu);
      if (p >= count) return;
      if (!claim.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel)) continue;
      try {
        f(c, p);
      } catch (...) {
        errors[static_cast<std::size_t>(p)] = std::current_exception();
      }
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        std::lock_guard<std::mutex> held(lock);
        ended.notify_one();
      }
      seen = claim.load(std::memory_order_acquire);
    }
  }

  void work() {
    std::uint32_t seen = 0;
    for (;;) {
      void (*f)(void*, int) = nullptr;
      void* c = nullptr;
      int count = 0;
      {
        std::unique_lock<std::mutex> held(lock);
        wake.wait(held, [&] { return stopping || loop != seen; });
        if (stopping) return;
        seen = loop;
        f = piece;
        c = context;
        count = pieces;
      }
      takePieces(seen, f, c, count);
    }
  }
};

Workers::Workers(int threads) : shared_(std::make_unique<Shared>()) {
  for (int w = 0; w < threads - 1; ++w) shared_->threads.emplace_back([s = shared_.get()] { s->work(); });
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
  std::uint32_t number = 0;
  {
    std::lock_guard<std::mutex> held(s.lock);
    number = ++s.loop;
    s.piece = piece;
    s.context = context;
    s.pieces = pieces;
    s.errors.assign(static_cast<std::size_t>(pieces), nullptr);
    s.done.store(0, std::memory_order_relaxed);
    s.claim.store(static_cast<std::uint64_t>(number) << 32, std::memory_order_release);
  }
  s.wake.notify_all();
  s.takePieces(number, piece, context, pieces);
  {
    std::unique_lock<std::mutex> held(s.lock);
    s.ended.wait(held, [&] { return s.done.load(std::memory_order_acquire) == pieces; });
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
