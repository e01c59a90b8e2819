#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// The sandbox's own test certificate authority, made anew when the sandbox
// starts (its key never leaves memory), and the server certificate it
// signs for the sandbox's host names and 127.0.0.1. Clients that trust the
// authority's certificate verify the sandbox like any https server.
class TlsIdentity {
 public:
  // False where this build has no TLS library.
  static bool available();
  // Nothing where this build has no TLS library, with the reason in `error`.
  static std::shared_ptr<const TlsIdentity> make(const std::vector<std::string>& dnsNames,
                                                 std::string& error);
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;

  // The authority's certificate, PEM.
  const std::string& authorityPem() const { return m_authorityPem; }

  struct Context;  // the TLS library's server settings with the certificate
  const Context& context() const { return *m_context; }

 private:
  TlsIdentity(std::string authorityPem, std::unique_ptr<Context> context);

  std::string m_authorityPem;
  std::unique_ptr<Context> m_context;
};

// The server side of one TLS connection, over bytes the caller moves: what
// arrives from the peer goes in, and what must go out comes back, so the
// socket stays the caller's and waits where it waited without TLS.
class TlsSession {
 public:
  explicit TlsSession(const TlsIdentity& identity);
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // Takes bytes received from the peer: appends what they decrypt to
  // `plain` and what must be sent back (handshake records) to `toSend`.
  // False when the bytes broke the session or the peer closed it.
  bool receive(std::string_view bytes, std::string& plain, std::string& toSend);
  // Encrypts `plain` into `toSend`; false when the session cannot.
  bool send(std::string_view plain, std::string& toSend);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace tessaly
