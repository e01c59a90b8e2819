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

void shutDownBothWays(int socket) { shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

void waitForSockets(std::vector<SocketWait>& sockets, std::chrono::milliseconds timeout) {
  std::vector<WSAPOLLFD> polls(sockets.size());
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    polls[i].fd = static_cast<SOCKET>(sockets[i].socket);
    polls[i].events = sockets[i].write ? POLLWRNORM : POLLRDNORM;
  }
  const int ready =
      WSAPoll(polls.data(), static_cast<ULONG>(polls.size()), static_cast<INT>(timeout.count()));
  for (std::size_t i = 0; i < sockets.size(); ++i) sockets[i].ready = ready > 0 && polls[i].revents;
}

long receiveBytes(SocketHandle socket, char* data, std::size_t size) {
  const int got = recv(static_cast<SOCKET>(socket), data, static_cast<int>(size), 0);
  return got == SOCKET_ERROR ? -1 : got;
}

long sendBytes(SocketHandle socket, const char* data, std::size_t size) {
  const int sent = send(static_cast<SOCKET>(socket), data, static_cast<int>(size), 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

void closeConnection(SocketHandle socket) {
  shutdown(static_cast<SOCKET>(socket), SD_BOTH);
  closesocket(static_cast<SOCKET>(socket));
}

void socketEndpoint(SocketHandle socket, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  int size = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  const int got = peer ? getpeername(static_cast<SOCKET>(socket), raw, &size)
                       : getsockname(static_cast<SOCKET>(socket), raw, &size);
  ip = got == 0 ? addressText(address) : std::string();
  port = got == 0 ? portOf(address) : -1;
}

SocketHandle openWakeSocket() {
  const SOCKET handle = socket(AF_INET, SOCK_DGRAM, 0);
  u_long nonBlocking = 1;
  ioctlsocket(handle, FIONBIO, &nonBlocking);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  bind(handle, raw, size);
  getsockname(handle, raw, &size);
  connect(handle, raw, size);
  return static_cast<SocketHandle>(handle);
}

void wakeSocket(SocketHandle socket) {
  const char byte = 1;
  send(static_cast<SOCKET>(socket), &byte, 1, 0);
}

void drainWakeSocket(SocketHandle socket) {
  char bytes[64];
  while (recv(static_cast<SOCKET>(socket), bytes, sizeof bytes, 0) > 0) {
  }
}

void closeWakeSocket(SocketHandle socket) { closesocket(static_cast<SOCKET>(socket)); }

}  // namespace tessaly
