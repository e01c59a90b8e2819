#include <winsock2.h>
#include <ws2tcpip.h>

#include "connection_socket.h"
#include "socket_port.h"

namespace tessaly {
namespace {

// Kernel handles are multiples of four; a process with a few thousand
// handles open stays well below this one.
constexpr SOCKET kLastHandle = 1 << 16;

}  // namespace

// Exclusive use: Windows' SO_REUSEADDR would let another listener take the
// port over, and a port with closing connections can be bound without it.
void listenAlone(SocketHandle socket) {
  BOOL yes = TRUE;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
             reinterpret_cast<const char*>(&yes), sizeof yes);
}

// Windows keeps the first length it was given; listening again is harmless.
void widenAcceptQueue(SocketHandle socket) { ::listen(static_cast<SOCKET>(socket), SOMAXCONN); }

// Windows lists no open sockets of a process, so the handle values are
// tried in turn. Sockets are of the pipe file type; only those are asked for
// their addresses, as a socket request sent to some other kind of handle
// may reach its device.
int connectionSocket(int localPort, int remotePort) {
  for (SOCKET handle = 4; handle <= kLastHandle; handle += 4) {
    if (GetFileType(reinterpret_cast<HANDLE>(handle)) != FILE_TYPE_PIPE) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    int localSize = sizeof local;
    int peerSize = sizeof peer;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
    if (portOf(local) != localPort) continue;
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
    if (portOf(peer) == remotePort) return static_cast<int>(handle);
  }
  return -1;
}

// A peek that would block means the peer is still there; the socket stays
// blocking, so the check asks whether anything is readable first.
bool peerClosed(int socket) {
  const auto handle = static_cast<SOCKET>(socket);
  WSAPOLLFD poll{};
  poll.fd = handle;
  poll.events = POLLRDNORM;
  const int ready = WSAPoll(&poll, 1, 0);
  if (ready < 0) return true;
  if (ready == 0) return false;
  if (poll.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
  char byte = 0;
  const int got = recv(handle, &byte, 1, MSG_PEEK);
  return got <= 0;
}

void resetOnClose(int socket) {
  linger option{};
  option.l_onoff = 1;
  option.l_linger = 0;
  setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_LINGER,
             reinterpret_cast<const char*>(&option), sizeof option);
}

}  // namespace tessaly
