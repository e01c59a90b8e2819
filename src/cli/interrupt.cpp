#include "cli/interrupt.h"

#include <csignal>

namespace tessaly {

namespace {

void onInterrupt(int) { interruptFlag().store(true); }

}  // namespace

std::atomic<bool>& interruptFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

InterruptScope::InterruptScope() : m_previous(std::signal(SIGINT, onInterrupt)) {
  interruptFlag().store(false);
}

InterruptScope::~InterruptScope() { std::signal(SIGINT, m_previous); }

}  // namespace tessaly
