#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "text/clock.h"

namespace tessaly {

// The operation log: whole GBK lines, each beginning with the log time text
// and ending with "\r\n". Lines of different threads never interleave. The
// log keeps every line so a view can replay them, then follow new ones.
class OperationLog {
 public:
  using Listener = std::function<void(const std::string& line)>;

  explicit OperationLog(const Clock& clock = systemClock()) : m_clock(clock) {}

  // Appends the time text, `text` and "\r\n" as one line.
  void append(std::string_view text);

  std::vector<std::string> lines() const;
  // The whole log as one text, as the log box shows it.
  std::string text() const;

  // Replays every line so far to `listener`, then calls it for each new line,
  // on the appending thread and in the order the lines were appended.
  void subscribe(Listener listener);

 private:
  const Clock& m_clock;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
  std::vector<Listener> m_listeners;
};

}  // namespace tessaly
