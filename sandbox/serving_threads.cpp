#include "serving_threads.h"

namespace tessaly {

ServingThreads::~ServingThreads() { shutdown(); }

void ServingThreads::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    if (m_shuttingDown) return;  // the job, and what it holds, ends here
    m_jobs.push_back(std::move(job));
    if (m_idle < m_jobs.size() && m_threads.size() < m_most) {
      ++m_idle;  // counted from the start, as it takes a job first thing
      m_threads.emplace_back([this] { serve(); });
      return;
    }
  }
  m_changed.notify_one();
}

void ServingThreads::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(m_mutex);
    m_shuttingDown = true;
    threads = std::move(m_threads);
    m_threads.clear();
  }
  m_changed.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void ServingThreads::serve() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return !m_jobs.empty() || m_shuttingDown; });
    --m_idle;
    if (m_jobs.empty()) return;  // shutting down with nothing left
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
    ++m_idle;
  }
}

}  // namespace tessaly
