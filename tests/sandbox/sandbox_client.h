#pragma once

#include <httplib.h>

#include <string>

#include "sandbox/sandbox_server.h"

namespace tessaly::testing_support {

// One sandbox for the whole test program, started on first use.
SandboxServer& sharedSandbox();

// A plain HTTP client on the sandbox's port that names `host` ("gw",
// "shop1", ...) in its Host header.
class SandboxClient {
 public:
  SandboxClient(const SandboxServer& sandbox, const std::string& host);
  httplib::Result get(const std::string& target);
  httplib::Client& client() { return m_client; }
  const httplib::Headers& hostHeader() const { return m_headers; }

 private:
  httplib::Client m_client;
  httplib::Headers m_headers;
};

// A catalogue text with the shared sandbox's port in place of {{PORT}}.
std::string withPort(std::string text);

// "http://host:port/path?query" without its scheme and host, blanks escaped
// as %20, as a well-behaved HTTP client puts it on the wire.
std::string wireTarget(const std::string& address);

}  // namespace tessaly::testing_support
