#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/net_result.h"
#include "net/network_policy.h"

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
  // this long, the whole exchange four times as long; zero means
  // kDefaultComHttpTimeout.
  std::chrono::milliseconds timeout{0};
  std::string proxyUserName;
  std::string proxyPassword;
  // Sent in a "Referrer" header; empty means the address itself.
  std::string referrer;
};

// One synchronous request on the caller's thread, with the headers of the
// system's HTTP request object ("Referrer", Accept, Accept-Language and a
// form Content-Type on every method). An answer of any status is a success
// with its body; a stop requested through `stop` ends the request within
// about 100 ms.
NetResult comHttpFetchResult(std::string_view address, const ComHttpOptions& options = {},
                             std::stop_token stop = {});

// The body of comHttpFetchResult(); empty on every failure.
std::string comHttpFetch(std::string_view address, const ComHttpOptions& options = {},
                         std::stop_token stop = {});

}  // namespace tessaly
