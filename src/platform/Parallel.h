#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

/// How many threads a task split in pieces may use: the processors, at least one.
inline unsigned ProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// Runs task(0) .. task(count - 1), each piece but the first on a worker thread of its own and
// the first on the calling thread; a piece whose thread cannot be started runs on the calling
// thread instead. Returns once every piece has ended; the failure of the piece with the lowest
// index, if any, is then thrown again on the calling thread, so that no exception is lost and
// none leaves a thread.
template <typename Task> void RunInParallel(std::size_t count, Task&& task) {
  std::mutex lock;
  std::size_t failedPiece = count;
  std::exception_ptr failure;
  const auto piece = [&](std::size_t i) {
    try {
      task(i);
    } catch (...) {
      const std::lock_guard<std::mutex> guard(lock);
      if (i < failedPiece) {
        failedPiece = i;
        failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  std::size_t started = 1;
  try {
    threads.reserve(count > 0 ? count - 1 : 0);
    for (; started < count; ++started) {
      threads.emplace_back(piece, started);
    }
  } catch (...) {
    // A thread that cannot start leaves its piece, and the later ones, to this thread.
  }
  if (count > 0) {
    piece(0);
  }
  for (std::size_t i = started; i < count; ++i) {
    piece(i);
  }
  for (auto& thread : threads) {
    thread.join();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

/// Deals items of the given weights (file sizes, say) to `count` workers so that their loads
/// are close: the heaviest first, each to the least loaded worker. Each worker's items come in
/// their order, and the same weights always give the same deal.
inline std::vector<std::vector<std::size_t>> DealByWeight(const std::vector<std::uint64_t>& weights,
                                                          std::size_t count) {
  std::vector<std::vector<std::size_t>> deal(std::max<std::size_t>(count, 1));
  std::vector<std::size_t> order(weights.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
  std::vector<std::uint64_t> loads(deal.size(), 0);
  for (const std::size_t item : order) {
    const std::size_t worker =
        static_cast<std::size_t>(std::min_element(loads.begin(), loads.end()) - loads.begin());
    loads[worker] += weights[item];
    deal[worker].push_back(item);
  }
  for (auto& items : deal) {
    std::sort(items.begin(), items.end());
  }
  return deal;
}

} // namespace platform
