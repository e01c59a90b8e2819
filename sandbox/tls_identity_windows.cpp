#include <utility>

#include "tls_identity.h"

namespace tessaly {

// The Windows build has no TLS library of its own (its libcurl uses the
// system's Schannel), so its sandbox serves plain HTTP only.

struct TlsIdentity::Context {};

TlsIdentity::TlsIdentity(std::string authorityPem, std::unique_ptr<Context> context)
    : m_authorityPem(std::move(authorityPem)), m_context(std::move(context)) {}

TlsIdentity::~TlsIdentity() = default;

bool TlsIdentity::available() { return false; }

std::shared_ptr<const TlsIdentity> TlsIdentity::make(const std::vector<std::string>&,
                                                     std::string& error) {
  error = "this build of the sandbox has no TLS (it needs OpenSSL); serve plain http";
  return nullptr;
}

struct TlsSession::State {};

TlsSession::TlsSession(const TlsIdentity&) {}

TlsSession::~TlsSession() = default;

bool TlsSession::receive(std::string_view, std::string&, std::string&) { return false; }

bool TlsSession::send(std::string_view, std::string&) { return false; }

}  // namespace tessaly
