/*
 * Keeps a bounded log of recorded requests behind a mutex. The memory each request takes is
 * estimated from the capacities of its strings and vectors, and that total, kept in m_bytes,
 * decides how many of the oldest requests give way.
 */
#include "request_log.h"

#include "text/ascii_text.h"

namespace tessaly {
namespace {

// Counts the vector's reserved slots and each string's capacity; sizeof leaves front()
// unevaluated, so an empty vector is counted without touching an element.
std::size_t pairBytes(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::size_t bytes = pairs.capacity() * sizeof(pairs.front());
  for (const auto& [name, value] : pairs) bytes += name.capacity() + value.capacity();
  return bytes;
}

}  // namespace

// Compares names without case and returns the first match; a missing header reads the same as an
// empty one.
std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (equalsNoCase(key, name)) return value;
  return {};
}

std::size_t recordedBytes(const RecordedRequest& request) {
  return sizeof request + request.method.capacity() + request.host.capacity() +
         request.path.capacity() + request.target.capacity() + request.body.capacity() +
         pairBytes(request.query) + pairBytes(request.headers);
}

// Adds first, then drops the oldest while the count exceeds capacity or the bytes exceed the byte
// capacity. The size check keeps at least the newest, so a single request larger than byteCapacity
// still stays.
void RequestLog::add(RecordedRequest request) {
  std::lock_guard lock(m_mutex);
  m_bytes += recordedBytes(request);
  m_requests.push_back(std::move(request));
  while (m_requests.size() > m_capacity || (m_bytes > m_byteCapacity && m_requests.size() > 1)) {
    m_bytes -= recordedBytes(m_requests.front());
    m_requests.pop_front();
  }
}

// Copies under the lock, so callers read the copy without holding it.
std::vector<RecordedRequest> RequestLog::snapshot() const {
  std::lock_guard lock(m_mutex);
  return {m_requests.begin(), m_requests.end()};
}

void RequestLog::clear() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
  m_bytes = 0;
}

std::size_t RequestLog::bytes() const {
  std::lock_guard lock(m_mutex);
  return m_bytes;
}

}  // namespace tessaly
