#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

namespace tessaly {

// The inputs and outputs of comHttpFetch(); the credential loader passes the
// address alone.
struct ComHttpOptions {
  // Empty means "GET".
  std::string method;
  std::string body;
  // Sent as a "Cookie" header when not empty.
  std::string cookie;
  // When set, the answer's "Set-Cookie" pairs are appended to the text it
  // already holds (joined by "; ").
  std::string* returnedCookies = nullptr;
  // Named proxy ("host:port"); empty means none.
  std::string proxy;
  // Each phase (resolving, connecting, sending, waiting for data) may take
  // this long; zero means 15 seconds.
  std::chrono::milliseconds timeout{0};
  std::string proxyUserName;
  std::string proxyPassword;
  // Sent in a "Referrer" header; empty means the address itself.
  std::string referrer;
};

inline constexpr std::chrono::milliseconds kDefaultComHttpTimeout = std::chrono::seconds(15);

// One synchronous request on the caller's thread, with the headers of the
// system's HTTP request object ("Referrer", Accept, Accept-Language and a
// form Content-Type on every method). Returns the body bytes whatever the
// status; empty on every failure or when `stop` is requested.
std::string comHttpFetch(std::string_view address, const ComHttpOptions& options = {},
                         std::stop_token stop = {});

}  // namespace tessaly
