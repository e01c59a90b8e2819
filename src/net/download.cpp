#include "net/download.h"

#include "net/curl_transfer.h"
#include "text/ascii_text.h"

namespace tessaly {
namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

}  // namespace

NetResult downloadResult(std::string_view address, std::stop_token stop,
                         const TransferLimits& limits) {
  const std::string upper = upperAscii(address.substr(0, 8));
  if (!upper.starts_with("HTTP://") && !upper.starts_with("HTTPS://"))
    return netFailure(NetFailure::invalidRequest, "not an http address");
  net_detail::CurlTransfer transfer(net_detail::escapeForRequestLine(address), kUserAgent, limits);
  CURL* easy = transfer.handle();
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  return transfer.perform(stop);
}

std::string download(std::string_view address, std::stop_token stop) {
  NetResult result = downloadResult(address, stop);
  return result.ok() ? std::move(result.body) : std::string();
}

}  // namespace tessaly
