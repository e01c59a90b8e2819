#include "request_log.h"

#include "text/ascii_text.h"

namespace tessaly {

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (equalsNoCase(key, name)) return value;
  return {};
}

void RequestLog::add(RecordedRequest request) {
  std::lock_guard lock(m_mutex);
  if (m_requests.size() == m_capacity) m_requests.pop_front();
  m_requests.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestLog::snapshot() const {
  std::lock_guard lock(m_mutex);
  return {m_requests.begin(), m_requests.end()};
}

void RequestLog::clear() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
}

}  // namespace tessaly
