#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "sandbox_server.h"

namespace tessaly {

// The requests the sandbox received, most recent last: at most `capacity`
// of them, and the oldest give way while the kept ones take more than
// `byteCapacity` bytes, so a stream of large requests cannot fill memory.
class RequestLog {
 public:
  RequestLog(std::size_t capacity, std::size_t byteCapacity)
      : m_capacity(capacity), m_byteCapacity(byteCapacity) {}

  void add(RecordedRequest request);
  std::vector<RecordedRequest> snapshot() const;
  void clear();
  // The bytes the kept requests take, as counted against the byte capacity.
  std::size_t bytes() const;

 private:
  std::size_t m_capacity;
  std::size_t m_byteCapacity;
  std::size_t m_bytes = 0;
  mutable std::mutex m_mutex;
  std::deque<RecordedRequest> m_requests;
};

// What one recorded request takes in memory, its texts and their entries.
std::size_t recordedBytes(const RecordedRequest& request);

}  // namespace tessaly
