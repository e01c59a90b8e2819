#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <utility>

#include "connection_stream.h"
#include "serving_threads.h"
#include "tls_identity.h"
#include "waiting_room.h"

namespace tessaly {

// The HTTP library's server with connections kept the sandbox's way: a
// connection waits in the waiting room until a request's header has
// arrived, and only then takes a serving thread, for that one request.
// Stalled, slow and idle clients therefore hold no thread, and a request
// whose body does not arrive within its limits is cut off.
class GuardedServer : public httplib::Server {
 public:
  GuardedServer(const ConnectionLimits& limits, std::size_t servingThreads);
  ~GuardedServer() override;

  // After stop(): closes the waiting connections and lets the serving
  // threads finish their requests.
  void closeConnections();

  // Before listening: connections that open with a TLS handshake are served
  // over TLS with this identity, beside plain HTTP on the same port.
  void serveTls(std::shared_ptr<const TlsIdentity> identity) { m_tls = std::move(identity); }

 private:
  // Called by the library's accept loop for every new connection.
  bool process_and_close_socket(socket_t socket) override;
  // Serves requests while their headers are there, then puts the
  // connection back in the waiting room.
  void serve(const std::shared_ptr<Connection>& connection);
  void handOn(std::shared_ptr<Connection> connection);

  const ConnectionLimits m_limits;
  ServingThreads m_threads;
  WaitingRoom m_room;
  std::atomic<bool> m_closing{false};
  std::shared_ptr<const TlsIdentity> m_tls;
};

}  // namespace tessaly
