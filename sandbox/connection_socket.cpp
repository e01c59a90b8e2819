/*
 * Runs the many-socket wait on a one-entry list and reports whether that socket became ready.
 */
#include "connection_socket.h"

namespace tessaly {

bool waitForSocket(SocketHandle socket, bool write, std::chrono::milliseconds timeout) {
  std::vector<SocketWait> one{{socket, write}};
  waitForSockets(one, timeout);
  return one.front().ready;
}

}  // namespace tessaly
