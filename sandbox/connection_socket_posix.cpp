/*
 * The POSIX half of the socket helpers: it sets the listener's options, finds a handler's own
 * connection from its two ports, and polls. It sends and receives with retries on EINTR, and keeps
 * a loopback datagram socket that lets another thread cut a poll short. The functions share no
 * state. Each acts only on the descriptor it is given, and every return value keeps the meaning
 * the header promises.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

#include "connection_socket.h"
#include "socket_port.h"

namespace tessaly {

// SO_REUSEADDR only: the HTTP library's default also sets SO_REUSEPORT,
// which would let a second sandbox share a busy port and take half of its
// connections.
void listenAlone(SocketHandle socket) {
  int yes = 1;
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Listening again on a listening socket changes only its queue's length.
void widenAcceptQueue(SocketHandle socket) { ::listen(static_cast<int>(socket), SOMAXCONN); }

int connectionSocket(int localPort, int remotePort) {
  std::error_code error;
  // Every descriptor the process holds is listed here; a directory that cannot be read ends the
  // loop with no entries, so the result is -1.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    // Entry names are descriptor numbers; a name that does not parse whole as a number is passed
    // over.
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc{}) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
    if (portOf(local) != localPort) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
    // The peer's port is checked only after the local port matches; many connections can share the
    // local port, but only this one also has the handler's remote port.
    if (portOf(peer) == remotePort) return fd;
  }
  return -1;
}

bool peerClosed(int socket) {
  char byte = 0;
  // A non-blocking one-byte peek consumes nothing, so the library still reads every byte. 0 means
  // an orderly close; EAGAIN, EWOULDBLOCK or EINTR mean the peer is still there with nothing to
  // read.
  const ssize_t got = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (got == 0) return true;
  if (got < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  return false;
}

void resetOnClose(int socket) {
  linger option{};
  option.l_onoff = 1;
  // Lingering on with a zero timeout makes close drop unsent data and send a reset.
  option.l_linger = 0;
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

void shutDownBothWays(int socket) { ::shutdown(socket, SHUT_RDWR); }

void waitForSockets(std::vector<SocketWait>& sockets, std::chrono::milliseconds timeout) {
  std::vector<pollfd> polls(sockets.size());
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    polls[i].fd = static_cast<int>(sockets[i].socket);
    polls[i].events = sockets[i].write ? POLLOUT : POLLIN;
  }
  const int ready = ::poll(polls.data(), polls.size(), static_cast<int>(timeout.count()));
  // Any revents counts as ready, including POLLHUP and POLLERR, so a closed or failed socket wakes
  // the caller. A timeout (0) or poll error (-1) leaves every entry unready.
  for (std::size_t i = 0; i < sockets.size(); ++i) sockets[i].ready = ready > 0 && polls[i].revents;
}

long receiveBytes(SocketHandle socket, char* data, std::size_t size) {
  ssize_t got = 0;
  do {
    // A signal that interrupts recv before data arrives restarts it instead of reporting failure.
    got = recv(static_cast<int>(socket), data, size, 0);
  } while (got < 0 && errno == EINTR);
  return got;
}

long sendBytes(SocketHandle socket, const char* data, std::size_t size) {
  ssize_t sent = 0;
  do {
    // MSG_NOSIGNAL makes a write to a closed peer return -1 with EPIPE instead of raising SIGPIPE.
    sent = send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void closeConnection(SocketHandle socket) {
  shutdown(static_cast<int>(socket), SHUT_RDWR);
  close(static_cast<int>(socket));
}

void socketEndpoint(SocketHandle socket, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  const int got = peer ? getpeername(static_cast<int>(socket), raw, &size)
                       : getsockname(static_cast<int>(socket), raw, &size);
  ip = got == 0 ? addressText(address) : std::string();
  port = got == 0 ? portOf(address) : -1;
}

SocketHandle openWakeSocket() {
  // Non-blocking, so wakeSocket never stalls and drainWakeSocket stops once empty.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  // Binding port 0 lets the system pick a free port; getsockname reads it back, and connect aims
  // the socket at itself, so a bare send lands in its own queue.
  bind(fd, raw, size);
  getsockname(fd, raw, &size);
  connect(fd, raw, size);
  return static_cast<SocketHandle>(fd);
}

void wakeSocket(SocketHandle socket) {
  const char byte = 1;
  send(static_cast<int>(socket), &byte, 1, MSG_NOSIGNAL);
}

void drainWakeSocket(SocketHandle socket) {
  char bytes[64];
  // The loop ends when recv fails with nothing left, since the socket does not block.
  while (recv(static_cast<int>(socket), bytes, sizeof bytes, 0) > 0) {
  }
}

void closeWakeSocket(SocketHandle socket) { close(static_cast<int>(socket)); }

}  // namespace tessaly
