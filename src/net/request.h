#pragma once

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_result.h"
#include "net/network_policy.h"

namespace tessaly::net_detail {

class CurlTransfer;

// How a profile reads the address it is given.
enum class AddressReading {
  // Host, port and path as hostOfAddress(), portOfAddress() and
  // pathOfAddress() read them (without a scheme the address begins with its
  // host), written out again; a host that is no host name, or a port
  // outside 1..65535, refuses the request.
  hostPortAndPath,
  // The address must begin with "http://" or "https://" in any case; it
  // goes out as given, escaped for the request line.
  httpUrl,
};

// A header line a profile adds unless the caller's lines name the header.
struct DefaultHeader {
  std::string_view name;
  // Empty: the request's referrer.
  std::string_view value;
};

// What every request of one kind does the same way. The rows below are the
// system's kinds of request; an entry point maps its options onto a Request
// and hands it with its row to sendRequest() or makeTransfer().
struct RequestProfile {
  const char* userAgent;
  AddressReading addressReading;
  // A CR, LF or NUL in the address refuses the request.
  bool refusesLineBreaks;
  // Methods other than GET and POST are refused before anything is sent.
  bool getAndPostOnly;
  // After the caller's own lines, in this order.
  std::span<const DefaultHeader> defaultHeaders;
  // A sent body gets the form Content-Type line, after the cookie line,
  // unless the caller's lines name one.
  bool formTypeWithBody;
  // Keeps cookies in the process-wide store, unless the caller's cookie
  // text replaces it.
  bool cookieStore;
  // An answer with an error status fails as httpStatus instead of counting
  // as an answer with its body.
  bool errorStatusFails;
  // Over TLS, a transfer to a host waits for that host's first connection
  // to learn whether HTTP/2 lets them share it.
  bool pipewaitOverTls;
};

// Marketplace pages and gateway queries: fetch().
extern const RequestProfile kPageFetch;
// The maker's credential file at start-up: comHttpFetch().
extern const RequestProfile kMakerFileFetch;
// Pictures: download() and the transfer sets.
extern const RequestProfile kPictureDownload;

// What one request asks for beyond its profile; the defaults ask for a GET.
struct Request {
  // Compared in upper case; empty means GET.
  std::string method{};
  // Sent when set, an empty one too.
  std::optional<std::string_view> body{};
  // The caller's header lines, without line ends; they go first.
  std::vector<std::string> headerLines{};
  // Empty: the address.
  std::string_view referrer{};
  // Sent when not empty, line breaks removed: as the Cookie line, or beside
  // the store's cookies when storeCookies keeps the store.
  std::string_view cookie{};
  // With a cookie text, keep the store as well (profiles that have one).
  bool storeCookies = false;
  // Used when not empty.
  std::string_view proxy{};
  std::string_view proxyUserName{};
  std::string_view proxyPassword{};
  std::string_view userName{};
  std::string_view password{};
  TransferLimits limits{};
};

// The transfer of `request` to `address` under `profile`, ready to run, or
// why the request cannot be sent (an `other` failure: nothing was sent).
Result<std::unique_ptr<CurlTransfer>> makeTransfer(std::string_view address,
                                                   const RequestProfile& profile,
                                                   const Request& request);

// makeTransfer() run to its end on the calling thread. On success
// `answerHeaders`, when given, receives the header lines of the final answer.
NetResult sendRequest(std::string_view address, const RequestProfile& profile,
                      const Request& request, std::stop_token stop,
                      std::string* answerHeaders = nullptr);

}  // namespace tessaly::net_detail
