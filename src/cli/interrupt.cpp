/*
 * Routes Ctrl-C into one process-wide atomic flag while an InterruptScope lives. It turns that
 * flag into a std::stop_token by polling it from a jthread every 20 ms.
 */
#include "cli/interrupt.h"

#include <chrono>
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

InterruptStop::InterruptStop(const std::atomic<bool>& flag)
    : m_watcher([this, &flag](std::stop_token done) {
        constexpr auto kPollInterval = std::chrono::milliseconds(20);
        while (!done.stop_requested()) {
          if (flag.load()) {
            // The watcher requests stop once and exits; otherwise it ends when the jthread's own
            // stop token is requested on destruction.
            m_source.request_stop();
            return;
          }
          std::this_thread::sleep_for(kPollInterval);
        }
      }) {}

}  // namespace tessaly
