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

namespace detail {

// Tasks 0 to n - 1 taken in turn by the threads that call Work(); the first
// exception of a task ends the taking and is kept.
class Tasks {
 public:
  explicit Tasks(std::size_t n) : n_(n) {}
  template <typename Task>
  void Work(Task& task) {
    for (;;) {
      const std::size_t i = next_.fetch_add(1);
      if (i >= n_) return;
      try {
        task(i);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
    }
  }
  void Fail(std::exception_ptr e) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!failure_) failure_ = e;
    next_.store(n_);
  }
  void Rethrow() {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::size_t n_;
  std::atomic<std::size_t> next_{0};
  std::exception_ptr failure_;
  std::mutex lock_;
};

// Up to `count` threads that work on `tasks`; fewer when no more can be had.
template <typename Task>
std::vector<std::thread> StartWorkers(std::size_t count, Tasks& tasks, Task& task) {
  std::vector<std::thread> pool;
  pool.reserve(count);
  for (std::size_t t = 0; t < count; ++t) {
    try {
      pool.emplace_back([&tasks, &task]() { tasks.Work(task); });
    } catch (...) {
      break;  // no thread to be had: those there are do the work
    }
  }
  return pool;
}

inline std::size_t Threads(std::size_t n, std::size_t limit) {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  return std::min({n, limit, cores});
}

}  // namespace detail

// At most `limit` threads (the calling one among them), fewer for fewer
// tasks or cores.
template <typename Task>
void ShareOut(std::size_t n, std::size_t limit, Task&& task) {
  const std::size_t threads = detail::Threads(n, limit);
  detail::Tasks tasks(n);
  std::vector<std::thread> pool = detail::StartWorkers(threads > 1 ? threads - 1 : 0, tasks, task);
  tasks.Work(task);
  for (std::thread& t : pool) t.join();
  tasks.Rethrow();
}

// The same, with the calling thread first running `own()` (work that must
// stay on it, such as what touches R; it must not leave by a long jump)
// while the other threads take the tasks; it then takes tasks too. Without
// other threads it runs own() and then every task.
template <typename Own, typename Task>
void ShareOutBeside(std::size_t n, std::size_t limit, Own&& own, Task&& task) {
  const std::size_t threads = detail::Threads(n, limit);
  detail::Tasks tasks(n);
  std::vector<std::thread> pool = detail::StartWorkers(threads > 1 ? threads - 1 : 0, tasks, task);
  try {
    own();
  } catch (...) {
    tasks.Fail(std::current_exception());
  }
  tasks.Work(task);
  for (std::thread& t : pool) t.join();
  tasks.Rethrow();
}

}  // namespace ishikor

#endif
