/*
 * Turns an address, a request profile and the caller's request into a configured libcurl transfer.
 * makeTransfer first refuses what the profile forbids, then builds the URL. It then adds headers
 * and cookies, sets the method and body, the proxy and log-on, and the profile's answer switches,
 * in that order. A refusal always comes as an `other` failure before anything is sent. sendRequest
 * runs the finished transfer on the calling thread.
 */
#include "net/request.h"

#include <algorithm>

#include "net/curl_transfer.h"
#include "net/web_client.h"
#include "text/ascii_text.h"

namespace tessaly::net_detail {
namespace {

bool isHostName(std::string_view host) {
  // Upper-case letters, colons, brackets and any other byte outside this set make the host no host
  // name.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
  });
}

bool hasHttpScheme(std::string_view address) {
  const std::string upper = upperAscii(address.substr(0, 8));
  return upper.starts_with("HTTP://") || upper.starts_with("HTTPS://");
}

Failure requestRefusal(std::string detail) { return {FailureKind::other, {}, std::move(detail)}; }

std::string withoutLineBreaks(std::string_view text) {
  std::string kept(text);
  std::erase_if(kept, [](char c) { return c == '\r' || c == '\n'; });
  return kept;
}

// The address as libcurl is to request it; empty when the profile cannot
// read a host and port from it.
std::string urlOf(std::string_view address, AddressReading reading) {
  if (reading == AddressReading::httpUrl) return escapeForRequestLine(address);
  const std::string host = hostOfAddress(address, false);
  const int port = portOfAddress(address);
  // An empty or invalid host, or a port of 0 or 65536, leaves the URL empty, and makeTransfer
  // refuses the request.
  if (!isHostName(host) || port <= 0 || port > 65535) return {};
  return (isHttpsAddress(address) ? "https://" : "http://") + host + ":" + std::to_string(port) +
         escapeForRequestLine(pathOfAddress(address));
}

// Why the request cannot be sent, in the order the checks are made;
// nothing when it can.
std::optional<Failure> refusalOf(std::string_view address, const RequestProfile& profile,
                                 const std::string& method) {
  if (profile.addressReading == AddressReading::httpUrl && !hasHttpScheme(address))
    return requestRefusal("not an http address");
  // A line break in the address would end the request line or a header.
  if (profile.refusesLineBreaks &&
      address.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return requestRefusal("a line break in the address");
  if (profile.getAndPostOnly && method != "GET" && method != "POST")
    return requestRefusal("unsupported method " + method);
  return std::nullopt;
}

void addHeaders(CurlTransfer& transfer, std::string_view address, const RequestProfile& profile,
                const Request& request) {
  std::string block;
  // The caller's lines go first and are also collected into one block, so the defaults and the
  // Content-Type check can see which headers they name.
  for (const std::string& line : request.headerLines) {
    transfer.addHeader(line);
    block += line + "\r\n";
  }
  for (const DefaultHeader& header : profile.defaultHeaders) {
    const std::string name = std::string(header.name) + ": ";
    // The match ignores case and looks for "Name: " anywhere in the block, so a caller's "accept:
    // x" line suppresses the Accept default.
    if (containsNoCase(block, name)) continue;
    const std::string_view referrer = request.referrer.empty() ? address : request.referrer;
    transfer.addHeader(name + withoutLineBreaks(header.value.empty() ? referrer : header.value));
  }

  // A cookie text replaces the store unless the caller asks to keep the
  // answer's cookies; then the store's cookies and the given text share the
  // one Cookie line.
  CURL* easy = transfer.handle();
  const bool hasCookie = !request.cookie.empty();
  // With a cookie text and storeCookies false, the store stays off and the text goes out as its
  // own Cookie line. With storeCookies true, libcurl sends the store's cookies and the text
  // together. Without a cookie text, the store is used alone.
  const bool store = profile.cookieStore && (!hasCookie || request.storeCookies);
  if (store) transfer.useCookieStore();
  const std::string cookie = withoutLineBreaks(request.cookie);
  if (hasCookie && store) {
    curl_easy_setopt(easy, CURLOPT_COOKIE, cookie.c_str());
  } else if (hasCookie) {
    transfer.addHeader("Cookie: " + cookie);
  }

  if (!request.body) return;
  if (profile.formTypeWithBody && !containsNoCase(block, "Content-Type: "))
    transfer.addHeader("Content-Type: application/x-www-form-urlencoded");
  // An empty Expect line stops libcurl from sending "Expect: 100-continue" with a body and waiting
  // for the server's go-ahead.
  transfer.addHeader("Expect:");
}

void setMethodAndBody(CURL* easy, const std::string& method, std::optional<std::string_view> body) {
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (body) {
    // The size is set first because the view need not end in NUL. libcurl does not copy
    // POSTFIELDS, so the body's bytes must stay alive until the transfer ends.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data());
    // A body sent with another method, such as PUT, goes out as a POST body under that method's
    // name.
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

void setProxyAndLogOn(CURL* easy, const Request& request) {
  // libcurl copies string options, so the temporary strings here may end right after each call.
  const std::string proxy(request.proxy);
  if (!proxy.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    if (!request.proxyUserName.empty()) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, std::string(request.proxyUserName).c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, std::string(request.proxyPassword).c_str());
    }
  }
  if (!request.userName.empty())
    curl_easy_setopt(easy, CURLOPT_USERNAME, std::string(request.userName).c_str());
  if (!request.password.empty())
    curl_easy_setopt(easy, CURLOPT_PASSWORD, std::string(request.password).c_str());
  // CURLAUTH_ANY lets libcurl pick whichever method the server offers.
  if (!request.userName.empty() || !request.password.empty())
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
}

}  // namespace

Result<std::unique_ptr<CurlTransfer>> makeTransfer(std::string_view address,
                                                   const RequestProfile& profile,
                                                   const Request& request) {
  std::string method = upperAscii(request.method);
  if (method.empty()) method = "GET";
  if (std::optional<Failure> refused = refusalOf(address, profile, method)) return *refused;
  const std::string url = urlOf(address, profile.addressReading);
  if (url.empty()) return requestRefusal("no host name and port in the address");

  auto transfer = std::make_unique<CurlTransfer>(url, profile.userAgent, request.limits);
  CURL* easy = transfer->handle();
  addHeaders(*transfer, address, profile, request);
  setMethodAndBody(easy, method, request.body);
  setProxyAndLogOn(easy, request);
  // With FAILONERROR, an answer with status 400 or above ends the transfer as a failure instead of
  // delivering its body.
  if (profile.errorStatusFails) curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  if (profile.pipewaitOverTls && upperAscii(address.substr(0, 8)).starts_with("HTTPS://"))
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
  return transfer;
}

NetResult sendRequest(std::string_view address, const RequestProfile& profile,
                      const Request& request, std::stop_token stop, std::string* answerHeaders) {
  const Result<std::unique_ptr<CurlTransfer>> transfer = makeTransfer(address, profile, request);
  if (!transfer) return transfer.failure();
  NetResult result = (*transfer)->perform(std::move(stop));
  // The header text is copied only on success; on failure `answerHeaders` stays as it was.
  if (result.ok() && answerHeaders) *answerHeaders = (*transfer)->headerText();
  return result;
}

}  // namespace tessaly::net_detail
