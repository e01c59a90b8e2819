#include "net/web_client.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "net/curl_transfer.h"
#include "text/ascii_text.h"

namespace tessaly {
namespace {

using net_detail::isBlank;

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
constexpr const char* kAcceptLanguageLine = "Accept-Language: zh-cn";
constexpr const char* kFormContentTypeLine = "Content-Type: application/x-www-form-urlencoded";

// The header lines of a block; a lone CR or LF ends a line as well, so no
// line can smuggle another header.
std::vector<std::string> headerLines(std::string_view block) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= block.size()) {
    size_t end = block.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    if (end > start) lines.emplace_back(block.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool isHostName(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
  });
}

// Where the host of an address begins: after the first "http://" or
// "https://" (exact case), else at the start.
std::size_t hostStart(std::string_view address) {
  const size_t plain = address.find("http://");
  const size_t secure = address.find("https://");
  if (secure < plain) return secure + 8;
  return plain == std::string_view::npos ? 0 : plain + 7;
}

}  // namespace

bool isHttpsAddress(std::string_view address) {
  return address.find("https://") < address.find("http://");
}

std::string hostOfAddress(std::string_view address, bool keepPort) {
  std::string_view rest = address.substr(hostStart(address));
  rest = rest.substr(0, rest.find('/'));
  if (!keepPort) rest = rest.substr(0, rest.find(':'));
  return lowerAscii(rest);
}

std::string pathOfAddress(std::string_view address) {
  const std::string host = hostOfAddress(address, false);
  const std::string lowered = lowerAscii(address);
  const size_t hostAt = lowered.find(host);
  if (hostAt == std::string::npos) return "/";
  const size_t slash = address.find('/', hostAt + host.size());
  if (slash == std::string_view::npos) return "/";
  return std::string(address.substr(slash));
}

int portOfAddress(std::string_view address) {
  const std::string host = hostOfAddress(address, true);
  const size_t colon = host.find(':');
  if (colon == std::string::npos) return isHttpsAddress(address) ? 443 : 80;
  const std::string_view digits = std::string_view(host).substr(colon + 1);
  int port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return port;
}

NetResult fetchResult(std::string_view address, const RequestOptions& options,
                      std::stop_token stop) {
  // A line break in the address would end the request line or a header.
  if (address.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return netFailure(NetFailure::invalidRequest, "a line break in the address");
  std::string method = upperAscii(options.method);
  if (method.empty()) method = "GET";
  // Any other method is abandoned before anything is sent.
  if (method != "GET" && method != "POST")
    return netFailure(NetFailure::invalidRequest, "unsupported method " + method);

  const std::string host = hostOfAddress(address, false);
  const int port = portOfAddress(address);
  if (!isHostName(host) || port <= 0 || port > 65535)
    return netFailure(NetFailure::invalidRequest, "no host name and port in the address");
  const std::string url = (isHttpsAddress(address) ? "https://" : "http://") + host + ":" +
                          std::to_string(port) +
                          net_detail::escapeForRequestLine(pathOfAddress(address));

  const TransferLimits limits{
      .deadline = options.timeout.count() > 0 ? options.timeout : kDefaultFetchTimeout,
      .lowSpeedBytesPerSecond = kLowSpeedBytesPerSecond,
      .lowSpeedWindow = kLowSpeedWindow};
  net_detail::CurlTransfer transfer(url, kUserAgent, limits);
  CURL* easy = transfer.handle();

  const bool post = method == "POST";
  std::string block;
  for (const std::string& line : headerLines(options.extraHeaders)) {
    // A POST carries the length of its real body only.
    if (post && startsWithNoCase(line, "Content-Length:")) continue;
    transfer.addHeader(line);
    block += line + "\r\n";
  }
  if (!containsNoCase(block, "Accept: ")) transfer.addHeader(kAcceptLine);
  if (!containsNoCase(block, "Referer: ")) transfer.addHeader("Referer: " + std::string(address));
  if (!containsNoCase(block, "Accept-Language: ")) transfer.addHeader(kAcceptLanguageLine);

  // A given cookie text replaces the store unless the caller asks to keep
  // the answer's cookies; then the store's cookies and the given text share
  // the one Cookie line.
  std::string cookie = options.cookie;
  std::erase_if(cookie, [](char c) { return c == '\r' || c == '\n'; });
  const bool hasCookie = !isBlank(cookie);
  if (!hasCookie || options.storeCookies) transfer.useCookieStore();
  if (hasCookie && options.storeCookies) {
    curl_easy_setopt(easy, CURLOPT_COOKIE, cookie.c_str());
  } else if (hasCookie) {
    transfer.addHeader("Cookie: " + cookie);
  }

  if (post && !options.body.empty()) {
    if (!containsNoCase(block, "Content-Type: ")) transfer.addHeader(kFormContentTypeLine);
    transfer.addHeader("Expect:");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(options.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, options.body.data());
  } else if (post) {
    // No body, so neither a Content-Type nor a Content-Length from us.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "POST");
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  if (!isBlank(options.proxy)) curl_easy_setopt(easy, CURLOPT_PROXY, options.proxy.c_str());
  const bool hasUser = !isBlank(options.userName);
  const bool hasPassword = !isBlank(options.password);
  if (hasUser) curl_easy_setopt(easy, CURLOPT_USERNAME, options.userName.c_str());
  if (hasPassword) curl_easy_setopt(easy, CURLOPT_PASSWORD, options.password.c_str());
  if (hasUser || hasPassword) curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);

  NetResult result = transfer.perform(stop);
  if (!result.ok()) return result;
  if (options.returnedHeaders) *options.returnedHeaders = transfer.headerText();
  if (options.returnedCookies) {
    std::string merged;
    net_detail::mergeSetCookies(transfer.headerText(), merged);
    *options.returnedCookies = merged;
  }
  return result;
}

std::string fetch(std::string_view address, const RequestOptions& options, std::stop_token stop) {
  NetResult result = fetchResult(address, options, stop);
  return result.ok() ? std::move(result.body) : std::string();
}

}  // namespace tessaly
