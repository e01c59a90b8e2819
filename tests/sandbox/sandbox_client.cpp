/*
 * Gives tests one started sandbox, HTTP clients that reach its named hosts through the Host
 * header, and two helpers that shape address text.
 */
#include "sandbox_client.h"

#include <gtest/gtest.h>

namespace tessaly::testing_support {

SandboxServer& sharedSandbox() {
  static SandboxServer sandbox;
  // The lambda runs only on the first call. A start failure marks the current test failed, but the
  // sandbox is still returned.
  static const bool started = [] {
    const bool ok = sandbox.start();
    if (!ok) ADD_FAILURE() << "sandbox did not start: " << sandbox.errorText();
    return ok;
  }();
  (void)started;
  return sandbox;
}

SandboxClient::SandboxClient(const SandboxServer& sandbox, const std::string& host)
    : m_client("127.0.0.1", sandbox.port()), m_headers{{"Host", sandbox.hostName(host)}} {
  // URL encoding is off, so targets, including any %-escapes already in them, go on the wire
  // exactly as given.
  m_client.set_url_encode(false);
  m_client.set_read_timeout(10, 0);
}

httplib::Result SandboxClient::get(const std::string& target) {
  return m_client.Get(target.c_str(), m_headers);
}

std::string withPort(std::string text) {
  const std::string port = std::to_string(sharedSandbox().port());
  for (auto at = text.find("{{PORT}}"); at != std::string::npos; at = text.find("{{PORT}}", at))
    text.replace(at, 8, port);
  return text;
}

std::string wireTarget(const std::string& address) {
  std::string target = address;
  if (const auto scheme = target.find("://"); scheme != std::string::npos) {
    const auto slash = target.find('/', scheme + 3);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  std::string escaped;
  for (char c : target) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
  return escaped;
}

}  // namespace tessaly::testing_support
