/*
 * Holds connections whose next request head has not fully arrived, all watched on one thread.
 * admit queues under the mutex and wakes the watcher through the wake socket; watch polls the wake
 * socket and every waiting socket, and keepWaiting hands complete heads to `ready`, refuses bad
 * ones and drops those past their limit.
 */
#include "waiting_room.h"

#include <algorithm>

namespace tessaly {
namespace {

using Clock = std::chrono::steady_clock;

// The longest the watch sleeps when no connection is due sooner.
constexpr std::chrono::milliseconds kLongestSleep{1000};

}  // namespace

WaitingRoom::WaitingRoom(const ConnectionLimits& limits, Ready ready)
    : m_limits(limits), m_ready(std::move(ready)), m_wake(openWakeSocket()) {
  m_thread = std::thread([this] { watch(); });
}

// The watcher is joined before the wake socket it polls is closed.
WaitingRoom::~WaitingRoom() {
  close();
  closeWakeSocket(m_wake);
}

void WaitingRoom::admit(std::shared_ptr<Connection> connection) {
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return;
    m_arrivals.push_back(std::move(connection));
  }
  wakeSocket(m_wake);
}

void WaitingRoom::close() {
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return;
    m_closed = true;
  }
  wakeSocket(m_wake);
  m_thread.join();
  // Connections admitted but never picked up by the watcher are released here.
  m_arrivals.clear();
}

bool WaitingRoom::keepWaiting(const std::shared_ptr<Connection>& connection, bool readable) {
  if (readable && !connection->receive()) return false;
  const Connection::Head head = connection->head(m_limits);
  if (head == Connection::Head::complete) {
    m_ready(connection);
    return false;
  }
  if (head != Connection::Head::incomplete) {
    connection->refuse(head);
    return false;
  }
  // A connection that has answered and holds no pending bytes is between requests and gets the
  // idle limit; any other gets the header limit.
  const auto limit =
      connection->answered && connection->pending().empty() ? m_limits.idle : m_limits.header;
  return Clock::now() < connection->waitingSince + limit;
}

void WaitingRoom::watch() {
  std::vector<std::shared_ptr<Connection>> waiting;
  std::vector<SocketWait> sockets;
  for (;;) {
    {
      std::lock_guard lock(m_mutex);
      if (m_closed) return;
      for (auto& connection : m_arrivals) waiting.push_back(std::move(connection));
      m_arrivals.clear();
    }
    // The wake socket sits at index 0, so waiting[i] matches sockets[i + 1].
    sockets.assign(1, SocketWait{m_wake});
    auto due = Clock::now() + kLongestSleep;
    for (const auto& connection : waiting) {
      sockets.push_back({connection->socket()});
      // Using the shorter limit can wake the loop before a connection's own deadline, which costs
      // only an extra pass.
      due = std::min(due, connection->waitingSince + std::min(m_limits.header, m_limits.idle));
    }
    waitForSockets(sockets, std::chrono::ceil<std::chrono::milliseconds>(
                                std::max(Clock::duration(0), due - Clock::now())));
    if (sockets.front().ready) drainWakeSocket(m_wake);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (keepWaiting(waiting[i], sockets[i + 1].ready)) waiting[kept++] = std::move(waiting[i]);
    }
    waiting.resize(kept);
  }
}

}  // namespace tessaly
