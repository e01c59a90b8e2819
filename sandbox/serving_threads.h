#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaly {

// The threads that serve the sandbox's requests. A request holds its thread
// from its whole header to the end of its answer, an answer held back by the
// latency included, so a client that sends many requests at once (a copy
// run's picture transfers) needs as many threads. Threads are made as
// requests come, up to `most`, and kept for the next ones; a sandbox that
// serves a few requests at a time keeps a few. Jobs given after shutdown
// are dropped.
class ServingThreads : public httplib::TaskQueue {
 public:
  explicit ServingThreads(std::size_t most) : m_most(most) {}
  ~ServingThreads() override;
  ServingThreads(const ServingThreads&) = delete;
  ServingThreads& operator=(const ServingThreads&) = delete;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;

 private:
  void serve();

  const std::size_t m_most;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_jobs;
  std::vector<std::thread> m_threads;
  std::size_t m_idle = 0;
  bool m_shuttingDown = false;
};

}  // namespace tessaly
