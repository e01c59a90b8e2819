/*
 * Keeps a bounded history of timestamped log lines under one mutex and passes each new line to
 * every listener; subscribe replays the history before it registers a listener.
 */
#include "shared/operation_log.h"

#include "text/log_time_text.h"

namespace tessaly {

void OperationLog::append(std::string_view text) {
  std::string line = logTimeText(m_clock.now());
  line.append(text);
  line.append("\r\n");
  // Listeners run under the lock so every listener sees lines in log order.
  std::lock_guard lock(m_mutex);
  // Dropping the oldest line first holds the deque at kKeptLines once it is full.
  if (m_lines.size() == kKeptLines) m_lines.pop_front();
  m_lines.push_back(line);
  for (const auto& listener : m_listeners) listener(m_lines.back());
}

std::vector<std::string> OperationLog::lines() const {
  std::lock_guard lock(m_mutex);
  return {m_lines.begin(), m_lines.end()};
}

std::string OperationLog::text() const {
  std::lock_guard lock(m_mutex);
  std::string all;
  for (const auto& line : m_lines) all += line;
  return all;
}

void OperationLog::subscribe(Listener listener) {
  std::lock_guard lock(m_mutex);
  // Replay and registration happen under one lock, so a line appended meanwhile is neither missed
  // nor seen twice.
  for (const auto& line : m_lines) listener(line);
  m_listeners.push_back(std::move(listener));
}

}  // namespace tessaly
