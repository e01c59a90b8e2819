#include "net/com_http_fetch.h"

#include "net/curl_transfer.h"
#include "text/ascii_text.h"

namespace tessaly {
namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";
constexpr const char* kAccept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

bool hasHttpScheme(std::string_view address) {
  const std::string upper = upperAscii(address.substr(0, 8));
  return upper.starts_with("HTTP://") || upper.starts_with("HTTPS://");
}

std::string withoutLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

}  // namespace

// The system's HTTP request objects are stood in for by libcurl, which is
// always there; the "系统不支持本操作" message for a system without any
// such object therefore has no path to it here.
NetResult comHttpFetchResult(std::string_view address, const ComHttpOptions& options,
                             std::stop_token stop) {
  if (!hasHttpScheme(address)) return netFailure(NetFailure::invalidRequest, "not an http address");
  if (address.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return netFailure(NetFailure::invalidRequest, "a line break in the address");
  const std::string method = options.method.empty() ? "GET" : upperAscii(options.method);

  // The same time-out for every phase: connecting, and every wait for the
  // next piece of the exchange.
  const auto phase = options.timeout.count() > 0 ? options.timeout : kDefaultComHttpTimeout;
  const TransferLimits limits{.connect = phase,
                              .idle = phase,
                              .deadline = phase * kComHttpPhases,
                              .lowSpeedBytesPerSecond = kLowSpeedBytesPerSecond,
                              .lowSpeedWindow = kLowSpeedWindow};
  net_detail::CurlTransfer transfer(net_detail::escapeForRequestLine(address), kUserAgent, limits);
  CURL* easy = transfer.handle();

  if (!options.proxy.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, options.proxy.c_str());
    if (!options.proxyUserName.empty()) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, options.proxyUserName.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, options.proxyPassword.c_str());
    }
  }

  const std::string referrer = options.referrer.empty() ? std::string(address) : options.referrer;
  transfer.addHeader("Referrer: " + withoutLineBreaks(referrer));
  transfer.addHeader(std::string("Accept: ") + kAccept);
  transfer.addHeader("Accept-Language: zh-cn");
  transfer.addHeader("Content-Type: application/x-www-form-urlencoded");
  if (!options.cookie.empty()) transfer.addHeader("Cookie: " + withoutLineBreaks(options.cookie));
  transfer.addHeader("Expect:");

  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && options.body.empty()) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(options.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, options.body.data());
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  NetResult result = transfer.perform(stop);
  if (result.ok() && options.returnedCookies)
    net_detail::mergeSetCookies(transfer.headerText(), *options.returnedCookies);
  return result;
}

std::string comHttpFetch(std::string_view address, const ComHttpOptions& options,
                         std::stop_token stop) {
  NetResult result = comHttpFetchResult(address, options, stop);
  return result.ok() ? std::move(result.body) : std::string();
}

}  // namespace tessaly
