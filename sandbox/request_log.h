#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "sandbox_server.h"

namespace tessaly {

// The requests the sandbox received, most recent last, at most `capacity`.
class RequestLog {
 public:
  explicit RequestLog(std::size_t capacity) : m_capacity(capacity) {}

  void add(RecordedRequest request);
  std::vector<RecordedRequest> snapshot() const;
  void clear();

 private:
  std::size_t m_capacity;
  mutable std::mutex m_mutex;
  std::deque<RecordedRequest> m_requests;
};

}  // namespace tessaly
