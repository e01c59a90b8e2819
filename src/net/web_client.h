#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/net_result.h"
#include "net/network_policy.h"

namespace tessaly {

// The optional inputs and outputs of fetch(). Every caller of the system
// passes the address alone; the rest keeps its default.
struct RequestOptions {
  // "GET" or "POST", compared without regard to case; empty means GET. Any
  // other method sends nothing and fetch() returns an empty body.
  std::string method;
  // Sent with POST.
  std::string body;
  // Sent as a "Cookie: " line when it is not blank.
  std::string cookie;
  // When set, receives on success the name=value pairs of the answer's
  // "Set-Cookie" lines joined by "; ". Left untouched on failure.
  std::string* returnedCookies = nullptr;
  // Proxy for http ("host:port"); blank means a direct connection. Proxy
  // variables of the environment never apply.
  std::string proxy;
  // How long the caller waits for the whole answer; zero means
  // kDefaultFetchTimeout.
  std::chrono::milliseconds timeout{0};
  // Request header lines, each ending in "\r\n".
  std::string extraHeaders;
  // Server log-on name and password, used when not blank.
  std::string userName;
  std::string password;
  // When set, receives on success the raw header lines of the final answer
  // (status line first, lines ending in "\r\n"). Left untouched on failure.
  std::string* returnedHeaders = nullptr;
  // Keep the answer's cookies in the process-wide cookie store even when a
  // cookie text is given. Without a cookie text the store is always used.
  bool storeCookies = false;
};

// Performs one HTTP request: the body and status of the answer, or why there
// is none: an unsupported method or address (nothing sent), no connection, a
// broken transfer, too many redirects, a body over kMaxBodyBytes, the
// time-out, an answer slower than the low-speed limit, or a stop requested
// through `stop` (the transfer is then abandoned within about 100 ms). Error
// pages (404, 500, ...) are answers with their body. Runs on the calling
// thread; connections are reused within one thread.
NetResult fetchResult(std::string_view address, const RequestOptions& options = {},
                      std::stop_token stop = {});

// The body of fetchResult(); empty on every failure.
std::string fetch(std::string_view address, const RequestOptions& options = {},
                  std::stop_token stop = {});

// True when the first scheme in an address is "https://" (exact case), not
// "http://"; such an address is fetched over TLS with its certificate
// verified.
bool isHttpsAddress(std::string_view address);

// The host of an address in lower case: after the first "http://" or
// "https://" (exact case) or from the start, up to the next "/". Without
// keepPort everything from the first ":" on is cut off.
std::string hostOfAddress(std::string_view address, bool keepPort);

// The path of an address with its query, beginning with "/".
std::string pathOfAddress(std::string_view address);

// The port named by an address: 80 when none is named (443 for https), 0
// when the text after the colon is missing or not a number.
int portOfAddress(std::string_view address);

}  // namespace tessaly
