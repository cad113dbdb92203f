// Work of one call shared out among a few threads of the session: each
// task is a call of `task(i)` for i in [0, n), taken in turn by whichever
// thread is free. The tasks must not touch R (no allocation, no R API):
// what they fill is allocated before, what they find is handed back after.
// An exception in a task is rethrown in the calling thread once every
// thread has stopped.
#ifndef ISHIKOR_CORE_PARALLEL_H
#define ISHIKOR_CORE_PARALLEL_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ishikor {

// At most `limit` threads (the calling one among them), fewer for fewer
// tasks or cores.
template <typename Task>
void ShareOut(std::size_t n, std::size_t limit, Task&& task) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  const std::size_t threads = std::min({n, limit, cores});
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex lock;
  auto work = [&]() {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= n) return;
      try {
        task(i);
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure) failure = std::current_exception();
        next.store(n);
        return;
      }
    }
  };
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (...) {
        break;  // no thread to be had: those there are do the work
      }
    }
    work();
    for (std::thread& t : pool) t.join();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ishikor

#endif
