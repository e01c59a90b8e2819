/*
 * Opens a plain TCP connection to a loopback port, then sends and reads raw bytes with the
 * platform's socket calls, so a test can send partial or malformed requests. Two small helpers
 * hide the Winsock and POSIX differences for waiting on one socket and closing it. The handle is
 * kept in an integer member and cast back to the platform type at each call.
 */
#include "raw_connection.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tessaly::testing_support {
namespace {

#ifdef _WIN32
using Native = SOCKET;
// Waits up to ms milliseconds for readable data. The result is positive when the socket is ready,
// 0 on timeout and negative on error.
int pollOne(Native socket, int ms) {
  WSAPOLLFD one{socket, POLLRDNORM, 0};
  return WSAPoll(&one, 1, ms);
}
void closeNative(Native socket) { closesocket(socket); }
#else
using Native = int;
int pollOne(Native socket, int ms) {
  pollfd one{socket, POLLIN, 0};
  return poll(&one, 1, ms);
}
void closeNative(Native socket) { close(socket); }
#endif

}  // namespace

RawConnection::RawConnection(std::uint16_t port) {
  const Native native = socket(AF_INET, SOCK_STREAM, 0);
  m_socket = static_cast<std::uintptr_t>(native);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect only leaves m_connected false; the destructor still closes the socket.
  m_connected = connect(native, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawConnection::~RawConnection() { closeNative(static_cast<Native>(m_socket)); }

bool RawConnection::send(const std::string& bytes) {
  // This makes one send call with no retry, so a partial write counts as failure.
  return ::send(static_cast<Native>(m_socket), bytes.data(), static_cast<int>(bytes.size()), 0) ==
         static_cast<int>(bytes.size());
}

std::string RawConnection::receiveUntilClosed(std::chrono::milliseconds wait, bool& closed) {
  const auto until = std::chrono::steady_clock::now() + wait;
  std::string received;
  closed = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    // The time left is recomputed each round from the fixed deadline, so many small reads cannot
    // stretch the wait. A timeout or poll error returns what has arrived so far, with closed still
    // false.
    if (left.count() <= 0 ||
        pollOne(static_cast<Native>(m_socket), static_cast<int>(left.count())) <= 0)
      return received;
    char bytes[4096];
    const auto got = recv(static_cast<Native>(m_socket), bytes, sizeof bytes, 0);
    // recv returns 0 once the sandbox has closed the connection; an error is reported the same
    // way.
    if (got <= 0) {
      closed = true;
      return received;
    }
    received.append(bytes, static_cast<std::size_t>(got));
  }
}

}  // namespace tessaly::testing_support
