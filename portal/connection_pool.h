#pragma once
// The task queue that runs the HTTP server's connections: a thread per connection, started
// when no thread is free, up to a bound (connections beyond it wait their turn). Threads stay
// for later connections. enqueue() is called by the accepting thread; shutdown() runs the
// waiting connections, then joins every thread.

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qx::portal {

class ConnectionPool : public httplib::TaskQueue {
 public:
  explicit ConnectionPool(size_t maxThreads) : maxThreads_(maxThreads) {}
  ~ConnectionPool() override;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;

 private:
  void work();

  const size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  std::vector<std::thread> threads_;        // guarded by mutex_
  size_t idle_ = 0;                         // guarded by mutex_
  bool closing_ = false;                    // guarded by mutex_
};

}  // namespace qx::portal
