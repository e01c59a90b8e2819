#include "net/com_http_fetch.h"

#include "net/curl_transfer.h"
#include "net/request.h"
#include "text/ascii_text.h"

namespace tessaly {

// The system's HTTP request objects are stood in for by libcurl, which is
// always there; the "系统不支持本操作" message for a system without any
// such object therefore has no path to it here.
NetResult comHttpFetchResult(std::string_view address, const ComHttpOptions& options,
                             std::stop_token stop) {
  // Every method but HEAD sends its body, an empty one too; only a GET
  // without one sends none.
  const std::string method = options.method.empty() ? "GET" : upperAscii(options.method);
  const bool sendsBody = method != "HEAD" && !(method == "GET" && options.body.empty());
  // The same time-out for every phase: connecting, and every wait for the
  // next piece of the exchange.
  const auto phase = options.timeout.count() > 0 ? options.timeout : kDefaultComHttpTimeout;
  const net_detail::Request request{
      .method = options.method,
      .body = sendsBody ? std::optional<std::string_view>(options.body) : std::nullopt,
      .referrer = options.referrer,
      .cookie = options.cookie,
      .proxy = options.proxy,
      .proxyUserName = options.proxyUserName,
      .proxyPassword = options.proxyPassword,
      .limits = {.connect = phase,
                 .idle = phase,
                 .deadline = phase * kComHttpPhases,
                 .lowSpeedBytesPerSecond = kLowSpeedBytesPerSecond,
                 .lowSpeedWindow = kLowSpeedWindow}};
  std::string answerHeaders;
  NetResult result =
      net_detail::sendRequest(address, net_detail::kMakerFileFetch, request, stop, &answerHeaders);
  if (result.ok() && options.returnedCookies)
    net_detail::mergeSetCookies(answerHeaders, *options.returnedCookies);
  return result;
}

std::string comHttpFetch(std::string_view address, const ComHttpOptions& options,
                         std::stop_token stop) {
  NetResult result = comHttpFetchResult(address, options, stop);
  return result ? std::move(result->body) : std::string();
}

}  // namespace tessaly
