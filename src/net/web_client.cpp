/*
 * Splits addresses into host, path and port by plain text search, and turns RequestOptions into
 * one net_detail::Request for sendRequest. fetchResult drops blank fields so they are not sent,
 * keeps line breaks out of header and cookie texts, and picks the deadline. After a successful
 * answer it copies the raw headers and the merged Set-Cookie pairs into the caller's out-strings.
 * fetch keeps only the body.
 */
#include "net/web_client.h"

#include <charconv>
#include <vector>

#include "net/curl_transfer.h"
#include "net/request.h"
#include "text/ascii_text.h"

namespace tessaly {
namespace {

using net_detail::isBlank;

// The header lines of a block; a lone CR or LF ends a line as well, so no
// line can smuggle another header.
std::vector<std::string> headerLines(std::string_view block) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The loop also runs when start equals block.size(), so the text after the last break is taken.
  // Empty pieces are dropped, such as the one between the CR and LF of "A\r\nB", which gives
  // {"A","B"}.
  while (start <= block.size()) {
    size_t end = block.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    if (end > start) lines.emplace_back(block.substr(start, end - start));
    start = end + 1;
  }
  return lines;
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
  // An empty text after the colon, as in "h:", fails the parse. Trailing characters, as in
  // "h:80x", leave end short of the text. Both give 0.
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return port;
}

NetResult fetchResult(std::string_view address, const RequestOptions& options,
                      std::stop_token stop) {
  const bool post = upperAscii(options.method) == "POST";
  // A body is attached only to a POST whose body is not empty. A zero or negative timeout falls
  // back to kDefaultFetchTimeout.
  net_detail::Request request{
      .method = options.method,
      .body = post && !options.body.empty() ? std::optional<std::string_view>(options.body)
                                            : std::nullopt,
      .storeCookies = options.storeCookies,
      .proxy = isBlank(options.proxy) ? std::string_view() : options.proxy,
      .userName = isBlank(options.userName) ? std::string_view() : options.userName,
      .password = isBlank(options.password) ? std::string_view() : options.password,
      .limits = {.deadline = options.timeout.count() > 0 ? options.timeout : kDefaultFetchTimeout,
                 .lowSpeedBytesPerSecond = kLowSpeedBytesPerSecond,
                 .lowSpeedWindow = kLowSpeedWindow}};
  for (std::string& line : headerLines(options.extraHeaders)) {
    // A POST carries the length of its real body only.
    if (!(post && startsWithNoCase(line, "Content-Length:")))
      request.headerLines.push_back(std::move(line));
  }
  std::string cookie = options.cookie;
  // CR and LF are removed so the cookie text cannot begin another header line. A cookie that is
  // blank afterwards is not sent at all.
  std::erase_if(cookie, [](char c) { return c == '\r' || c == '\n'; });
  if (!isBlank(cookie)) request.cookie = cookie;

  std::string answerHeaders;
  NetResult result =
      net_detail::sendRequest(address, net_detail::kPageFetch, request, stop, &answerHeaders);
  // On failure the out-strings stay as the caller left them.
  if (!result.ok()) return result;
  if (options.returnedHeaders) *options.returnedHeaders = answerHeaders;
  if (options.returnedCookies) {
    std::string merged;
    net_detail::mergeSetCookies(answerHeaders, merged);
    *options.returnedCookies = merged;
  }
  return result;
}

std::string fetch(std::string_view address, const RequestOptions& options, std::stop_token stop) {
  NetResult result = fetchResult(address, options, stop);
  return result ? std::move(result->body) : std::string();
}

}  // namespace tessaly
