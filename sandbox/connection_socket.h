#pragma once

#include <cstdint>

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

}  // namespace tessaly
