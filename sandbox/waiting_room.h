#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "connection_stream.h"

namespace tessaly {

// Where connections wait, without a thread of their own, until their next
// request's header has arrived whole. One thread watches them all: it takes
// what arrives, hands a connection with a whole header on, refuses one over
// the size limits and closes one that outstays the time limits.
class WaitingRoom {
 public:
  using Ready = std::function<void(std::shared_ptr<Connection>)>;

  WaitingRoom(const ConnectionLimits& limits, Ready ready);
  ~WaitingRoom();
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;

  // From any thread; a closed room closes the connection at once.
  void admit(std::shared_ptr<Connection> connection);
  // Closes every waiting connection and admits no more.
  void close();

 private:
  void watch();
  // Takes what arrived on a readable connection; false once it is done
  // with (handed on, refused or closed).
  bool keepWaiting(const std::shared_ptr<Connection>& connection, bool readable);

  const ConnectionLimits m_limits;
  const Ready m_ready;
  const SocketHandle m_wake;
  std::mutex m_mutex;
  std::vector<std::shared_ptr<Connection>> m_arrivals;
  bool m_closed = false;
  std::thread m_thread;
};

}  // namespace tessaly
