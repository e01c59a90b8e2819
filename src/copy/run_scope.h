#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "shared/operation_log.h"

namespace tessaly {

// Picture names handed out during one run. A name is derived from the
// millisecond clock, the title and the item id, so two pictures fetched in
// the same millisecond would otherwise share a file. Names of different
// milliseconds cannot meet, so only the names of the last few seconds are
// kept and a run of any length keeps memory flat.
class PictureNames {
 public:
  // How far behind the newest stamp a name is still remembered.
  static constexpr long long kWindowMs = 10000;

  // True when `name`, derived from the millisecond stamp `stamp`, was not
  // handed out before in this run; it is then handed out.
  bool claim(long long stamp, const std::string& name);

 private:
  std::mutex m_mutex;
  std::map<long long, std::set<std::string>> m_namesByStamp;
};

// What the workers of one run share with the thread that controls it: the
// stop signal, the pause gate, and the gate through which everything a
// worker leaves behind (log lines, rows, the package) passes. Once stop()
// has returned nothing passes the gate any more, so a worker still winding
// down after a Stop can never write into a later run.
class RunScope {
 public:
  explicit RunScope(OperationLog& log) : m_log(log) {}
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  // Appends a line to the operation log unless the run was stopped.
  void log(std::string_view text);

  // Runs `effect` unless the run was stopped; stop() waits for an effect
  // that already started. Returns whether it ran. Effects are short (a log
  // line, a row, a rename) and never pass the gate again from inside. One
  // plain mutex rather than a reader-writer lock: workers logging without
  // pause must never keep Stop waiting.
  template <typename Effect>
  bool ifLive(Effect&& effect) {
    std::lock_guard lock(m_liveMutex);
    if (m_stopped) return false;
    effect();
    return true;
  }

  // Blocks while the run is paused. False when the run was stopped (before
  // or during the wait): the caller sends nothing more.
  bool waitWhilePaused();

  void pause();
  void resume();
  bool paused() const;

  // Ends the run for its workers: requests in flight see the stop token,
  // paused workers wake up, and nothing passes the gate from now on.
  void stop();
  bool stopped() const;
  std::stop_token stopToken() const { return m_stopSource.get_token(); }

  PictureNames& pictureNames() { return m_pictureNames; }

  // What the run does with each picture file put in place, called inside
  // the gate (the run's journal notes it); set before the workers start.
  void onPictureWritten(std::function<void(const std::filesystem::path&)> note) {
    m_pictureWritten = std::move(note);
  }
  void pictureWritten(const std::filesystem::path& picture) {
    if (m_pictureWritten) m_pictureWritten(picture);
  }

 private:
  OperationLog& m_log;
  mutable std::mutex m_liveMutex;
  std::atomic<bool> m_stopped{false};  // set under m_liveMutex
  std::stop_source m_stopSource;
  mutable std::mutex m_pauseMutex;
  std::condition_variable_any m_pauseChanged;
  bool m_paused = false;
  PictureNames m_pictureNames;
  std::function<void(const std::filesystem::path&)> m_pictureWritten;
};

}  // namespace tessaly
