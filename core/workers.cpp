#include "core/workers.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "core/run.h"

namespace korvex {

namespace {
// The pieces a loop's counter can hold (16 bits each for the count and the
// next piece).
constexpr int kMostPieces = 0xffff;
}  // namespace

// One loop at a time. The caller publishes it (the piece function and its
// context, then one counter that carries the loop's number, its pieces and
// the next piece) and wakes workers; everyone, the caller too, claims
// pieces from the counter, so that a worker that wakes late claims nothing
// of a loop that has ended or of a later one. The caller returns when every
// piece has ended: a loop never waits for a worker that is slow to wake (on
// a loaded machine the caller may run every piece itself), and nothing of
// the loop is touched after its last piece.
//
// Waking: each worker sleeps on a word of its own, and the wakes spread as
// a tree: the caller wakes workers 0 and 1, worker w wakes 2w + 2 and
// 2w + 3, and no more workers than the loop has pieces beside the caller's
// are woken. Waking a sleeping thread costs its waker some microseconds on
// a virtual machine; the caller, whose thread every loop waits for, so
// pays for two wakes instead of one for every worker.
struct Workers::Shared {
  struct alignas(64) Signal {
    std::atomic<std::uint32_t> loop{0};  // the loop the worker is to join
  };

  explicit Shared(int workers) : signals(static_cast<std::size_t>(workers)) {}

  std::atomic<bool> stopping{false};
  std::uint32_t loop = 0;  // the current loop's number (the caller's own)
  std::atomic<void (*)(void*, int)> piece{nullptr};
  std::atomic<void*> context{nullptr};
  // loop number << 32 | pieces << 16 | next piece
  std::atomic<std::uint64_t> claim{0};
  std::atomic<int> done{0};                // pieces of the loop that have ended
  std::vector<std::exception_ptr> errors;  // one per piece
  std::vector<Signal> signals;
  std::vector<std::jthread> threads;

  static constexpr std::uint64_t kPieceMask = kMostPieces;

  // Wakes worker w for loop `number` when it exists and has a piece to take.
  void wakeWorker(std::size_t w, std::uint32_t number, int pieces) {
    if (w >= signals.size() || static_cast<int>(w) + 1 >= pieces) return;
    signals[w].loop.store(number, std::memory_order_release);
    signals[w].loop.notify_one();
  }

  // Runs pieces of loop `number` while there are any left.
  void takePieces(std::uint32_t number) {
    std::uint64_t seen = claim.load(std::memory_order_acquire);
    for (;;) {
      if (static_cast<std::uint32_t>(seen >> 32) != number) return;
      const int count = static_cast<int>((seen >> 16) & kPieceMask);
      const int p = static_cast<int>(seen & kPieceMask);
      if (p >= count) return;
      if (!claim.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel)) continue;
      // The claim was of this loop, so its function and context are the
      // ones published before it, and no later loop starts before it ends.
      try {
        piece.load(std::memory_order_relaxed)(context.load(std::memory_order_relaxed), p);
      } catch (...) {
        errors[static_cast<std::size_t>(p)] = std::current_exception();
      }
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) done.notify_one();
      seen = claim.load(std::memory_order_acquire);
    }
  }

  void work(std::size_t w) {
    std::uint32_t seen = 0;
    Signal& signal = signals[w];
    for (;;) {
      signal.loop.wait(seen, std::memory_order_acquire);
      if (stopping.load(std::memory_order_acquire)) return;
      seen = signal.loop.load(std::memory_order_acquire);
      const std::uint64_t now = claim.load(std::memory_order_acquire);
      if (static_cast<std::uint32_t>(now >> 32) == seen && (now & kPieceMask) < ((now >> 16) & kPieceMask)) {
        const int pieces = static_cast<int>((now >> 16) & kPieceMask);
        wakeWorker(2 * w + 2, seen, pieces);
        wakeWorker(2 * w + 3, seen, pieces);
      }
      takePieces(seen);
    }
  }
};

Workers::Workers(int threads) : shared_(std::make_unique<Shared>(threads - 1)) {
  for (int w = 0; w < threads - 1; ++w)
    shared_->threads.emplace_back([s = shared_.get(), w] { s->work(static_cast<std::size_t>(w)); });
}

Workers::~Workers() {
  shared_->stopping.store(true, std::memory_order_release);
  for (Shared::Signal& signal : shared_->signals) {
    signal.loop.fetch_add(1, std::memory_order_release);
    signal.loop.notify_one();
  }
  shared_->threads.clear();  // joins
}

int Workers::threads() const { return static_cast<int>(shared_->threads.size()) + 1; }

void Workers::run(int pieces, void (*piece)(void*, int), void* context) {
  assert(pieces >= 1 && pieces <= kMostPieces);
  Shared& s = *shared_;
  const std::uint32_t number = ++s.loop;
  s.piece.store(piece, std::memory_order_relaxed);
  s.context.store(context, std::memory_order_relaxed);
  s.errors.assign(static_cast<std::size_t>(pieces), nullptr);
  s.done.store(0, std::memory_order_relaxed);
  s.claim.store(static_cast<std::uint64_t>(number) << 32 | static_cast<std::uint64_t>(pieces) << 16,
                std::memory_order_release);
  s.wakeWorker(0, number, pieces);
  s.wakeWorker(1, number, pieces);
  s.takePieces(number);
  for (int d = s.done.load(std::memory_order_acquire); d != pieces; d = s.done.load(std::memory_order_acquire))
    s.done.wait(d, std::memory_order_acquire);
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
  pieces = static_cast<int>(
      std::min<long long>({byWork, items, static_cast<long long>(threads) * kPiecesPerThread,
                           static_cast<long long>(kMostPieces)}));
  if (pieces <= 1) {
    pieces = 1;
    return nullptr;
  }
  if (!run.workers) run.workers.reset(new Workers(threads));
  return run.workers.get();
}

}  // namespace detail

}  // namespace korvex
