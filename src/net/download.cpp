#include "net/download.h"

#include "net/curl_transfer.h"
#include "text/ascii_text.h"

namespace tessaly {
namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

}  // namespace

namespace net_detail {

std::unique_ptr<CurlTransfer> pictureTransfer(std::string_view address,
                                              const TransferLimits& limits, NetResult& refusal) {
  const std::string upper = upperAscii(address.substr(0, 8));
  if (!upper.starts_with("HTTP://") && !upper.starts_with("HTTPS://")) {
    refusal = netFailure(NetFailure::invalidRequest, "not an http address");
    return nullptr;
  }
  auto transfer = std::make_unique<CurlTransfer>(escapeForRequestLine(address), kUserAgent, limits);
  CURL* easy = transfer->handle();
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  // Over TLS, further transfers to a host wait for its first connection to
  // learn whether HTTP/2 lets them share it.
  if (upper.starts_with("HTTPS://")) curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
  return transfer;
}

}  // namespace net_detail

NetResult downloadResult(std::string_view address, std::stop_token stop,
                         const TransferLimits& limits) {
  NetResult refusal;
  const auto transfer = net_detail::pictureTransfer(address, limits, refusal);
  return transfer ? transfer->perform(stop) : refusal;
}

std::string download(std::string_view address, std::stop_token stop) {
  NetResult result = downloadResult(address, stop);
  return result.ok() ? std::move(result.body) : std::string();
}

}  // namespace tessaly
