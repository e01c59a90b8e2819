#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {

// Sockets are ints on Linux and handles on Windows; both fit this type.
using SocketHandle = std::uintptr_t;

// Prepares the sandbox's listening socket: it may take a port whose last
// connections are still closing, but never shares a port with another
// listener.
void listenAlone(SocketHandle socket);

// Room for a burst of connections waiting to be accepted: the HTTP library
// listens with room for five, and a connection beyond that waits a second
// before it tries again. Call on the listening socket once it listens.
void widenAcceptQueue(SocketHandle socket);

// The HTTP library gives handlers no access to their connection, but some
// faults need it: noticing that a client gave up on a request that is never
// answered, and resetting a connection mid-body. While a handler runs its
// connection stays open, so the socket with these two ports is that
// connection. -1 when no such socket is found.
int connectionSocket(int localPort, int remotePort);

// True when the peer has closed the connection (or the socket failed).
bool peerClosed(int socket);

// Makes the coming close send a reset instead of an orderly shutdown.
void resetOnClose(int socket);

// Ends both directions of a connection whose socket stays open for its
// owner: the peer sees it closed, and what the owner still sends fails.
void shutDownBothWays(int socket);

// One socket to wait for: readable, or writable when `write` is set. A
// socket that closed or failed counts as ready, so the next read tells why.
struct SocketWait {
  SocketHandle socket = 0;
  bool write = false;
  bool ready = false;
};

// Waits until at least one of `sockets` is ready or `timeout` passes, and
// marks the ready ones.
void waitForSockets(std::vector<SocketWait>& sockets, std::chrono::milliseconds timeout);

// One socket, as waitForSockets does for many; true when it became ready.
bool waitForSocket(SocketHandle socket, bool write, std::chrono::milliseconds timeout);

// Bytes received (at most `size`), 0 when the peer closed, -1 on failure.
// Call when the socket is readable, or it blocks.
long receiveBytes(SocketHandle socket, char* data, std::size_t size);

// Bytes sent, -1 on failure.
long sendBytes(SocketHandle socket, const char* data, std::size_t size);

// Shuts a connection down and closes its socket.
void closeConnection(SocketHandle socket);

// The address and port of this end (or of the peer) of a connection.
void socketEndpoint(SocketHandle socket, bool peer, std::string& ip, int& port);

// A loopback datagram socket that sends to itself: a waitForSockets that
// includes it returns when another thread calls wakeSocket.
SocketHandle openWakeSocket();
void wakeSocket(SocketHandle socket);
void drainWakeSocket(SocketHandle socket);  // takes every waiting wake-up
void closeWakeSocket(SocketHandle socket);

}  // namespace tessaly
