#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "text/clock.h"

namespace tessaly {

// The operation log: whole GBK lines, each beginning with the log time text
// and ending with "\r\n". Lines of different threads never interleave. The
// log keeps the latest lines so a view can replay them, then follow new ones;
// older lines are let go, so a run of any length keeps memory flat.
class OperationLog {
 public:
  using Listener = std::function<void(const std::string& line)>;

  // How many of the latest lines are kept for replay.
  static constexpr std::size_t kKeptLines = 10000;

  explicit OperationLog(const Clock& clock = systemClock()) : m_clock(clock) {}

  // Appends the time text, `text` and "\r\n" as one line.
  void append(std::string_view text);

  // The kept lines, oldest first.
  std::vector<std::string> lines() const;
  // The kept lines as one text.
  std::string text() const;

  // Replays every line so far to `listener`, then calls it for each new line,
  // on the appending thread and in the order the lines were appended.
  void subscribe(Listener listener);

 private:
  const Clock& m_clock;
  mutable std::mutex m_mutex;
  std::deque<std::string> m_lines;
  std::vector<Listener> m_listeners;
};

}  // namespace tessaly
