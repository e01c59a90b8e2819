#pragma once

#include <atomic>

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

}  // namespace tessaly
