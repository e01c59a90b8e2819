#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "connection_limits.h"
#include "connection_socket.h"
#include "tls_identity.h"

namespace tessaly {

// One client connection with the bytes received from it that no request
// has read yet. Closed when the last owner lets go. Given a TLS identity,
// a connection whose first byte opens a TLS handshake speaks TLS (its
// pending bytes are then the decrypted ones) and any other plain HTTP.
class Connection {
 public:
  Connection(SocketHandle socket, std::chrono::milliseconds writeLimit,
             std::shared_ptr<const TlsIdentity> tls = nullptr)
      : m_socket(socket), m_writeLimit(writeLimit), m_identity(std::move(tls)) {}
  ~Connection() { closeConnection(m_socket); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  enum class Head { incomplete, complete, tooLarge, bodyTooLarge };
  // Whether the next request's header has arrived whole, and whether it is
  // within the limits.
  Head head(const ConnectionLimits& limits) const;

  // Takes what has arrived into the pending bytes; false when the peer
  // closed or the connection failed. Call when the socket is readable.
  bool receive();
  // Answers a request that is over a limit with its status and no body.
  void refuse(Head head);
  // Sends bytes of an answer; false when the client took no part of them
  // within the write limit or the connection failed.
  bool send(std::string_view bytes);

  SocketHandle socket() const { return m_socket; }
  std::string& pending() { return m_pending; }
  // Whether the connection speaks TLS.
  bool secure() const { return m_tls != nullptr; }

  // When it began waiting for its next request, and whether it was
  // answered before (then it waits as an idle connection).
  std::chrono::steady_clock::time_point waitingSince = std::chrono::steady_clock::now();
  bool answered = false;

 private:
  // Sends every byte as it stands on the wire.
  bool sendAll(std::string_view bytes);

  SocketHandle m_socket;
  std::chrono::milliseconds m_writeLimit;
  std::shared_ptr<const TlsIdentity> m_identity;
  std::unique_ptr<TlsSession> m_tls;  // once a handshake began
  bool m_firstBytesSeen = false;
  std::string m_pending;
};

// One request on a connection, for the HTTP library: reads come from the
// pending bytes first, and all of them must arrive before `readUntil` and
// within `readBytes` bytes; a read past either fails and marks the stream
// broken, so the connection is not kept for another request.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(Connection& connection, const ConnectionLimits& limits);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* data, std::size_t size) override;
  ssize_t write(const char* data, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override;

  bool broken() const { return m_broken; }

 private:
  std::chrono::milliseconds readTimeLeft() const;

  Connection& m_connection;
  std::chrono::milliseconds m_writeLimit;
  std::chrono::steady_clock::time_point m_readUntil;
  std::size_t m_readBytesLeft;
  bool m_broken = false;
};

}  // namespace tessaly
