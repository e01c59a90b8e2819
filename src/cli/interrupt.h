#pragma once

#include <atomic>
#include <stop_token>
#include <thread>

namespace tessaly {

// The flag Ctrl-C sets while a command runs; tests set it to stand for one.
std::atomic<bool>& interruptFlag();

// While it lives, SIGINT sets interruptFlag() instead of ending the process,
// so a command can stop its work and keep (or drop) what it has whole.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  const std::atomic<bool>& flag() const { return interruptFlag(); }

 private:
  void (*m_previous)(int);
};

// A stop token requested soon after `flag` is raised, for work that takes a
// std::stop_token. A signal handler may only set an atomic, so a watcher
// thread polls the flag while this lives.
class InterruptStop {
 public:
  explicit InterruptStop(const std::atomic<bool>& flag);

  std::stop_token token() const { return m_source.get_token(); }

 private:
  std::stop_source m_source;
  std::jthread m_watcher;  // last: stops and joins before m_source goes
};

}  // namespace tessaly
