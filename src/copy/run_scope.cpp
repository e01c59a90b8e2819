/*
 * Implements the shared run state. This covers the picture-name dedupe window, the stop gate
 * (every effect passes m_liveMutex) and the pause gate (a condition variable woken by resume() or
 * by the stop token).
 */
#include "copy/run_scope.h"

namespace tessaly {

bool PictureNames::claim(long long stamp, const std::string& name) {
  std::lock_guard lock(m_mutex);
  if (!m_namesByStamp.empty()) {
    // Pruning uses the newest stamp before this insert. For example, a newest stamp of 25000 gives
    // a cutoff of 15000, and sets with stamps under 15000 are dropped.
    const long long oldest = m_namesByStamp.rbegin()->first - kWindowMs;
    while (m_namesByStamp.begin()->first < oldest) m_namesByStamp.erase(m_namesByStamp.begin());
  }
  return m_namesByStamp[stamp].insert(name).second;
}

void RunScope::log(std::string_view text) {
  ifLive([&] { m_log.append(text); });
}

bool RunScope::waitWhilePaused() {
  std::unique_lock lock(m_pauseMutex);
  std::stop_token token = m_stopSource.get_token();
  m_pauseChanged.wait(lock, token, [this] { return !m_paused; });
  // This returns false after a stop even if the run was also unpaused.
  return !token.stop_requested();
}

void RunScope::pause() {
  std::lock_guard lock(m_pauseMutex);
  m_paused = true;
}

void RunScope::resume() {
  {
    std::lock_guard lock(m_pauseMutex);
    m_paused = false;
  }
  m_pauseChanged.notify_all();
}

bool RunScope::paused() const {
  std::lock_guard lock(m_pauseMutex);
  return m_paused;
}

void RunScope::stop() {
  {
    std::lock_guard lock(m_liveMutex);
    // Setting the flag under m_liveMutex makes stop() wait for any effect already inside ifLive.
    // request_stop then wakes paused workers.
    m_stopped = true;
  }
  m_stopSource.request_stop();
}

bool RunScope::stopped() const { return m_stopped.load(); }

}  // namespace tessaly
