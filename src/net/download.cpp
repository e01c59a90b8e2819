#include "net/download.h"

#include "net/curl_transfer.h"

namespace tessaly {
namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// A picture may be large and the line slow, so there is no limit on the
// whole transfer; a connection that does not open or a transfer that stalls
// ends it.
constexpr std::chrono::milliseconds kConnectLimit = std::chrono::seconds(30);
constexpr std::chrono::milliseconds kStallLimit = std::chrono::seconds(60);

}  // namespace

std::string download(std::string_view address, std::stop_token stop) {
  const std::string upper = net_detail::upperAscii(address.substr(0, 8));
  if (!upper.starts_with("HTTP://") && !upper.starts_with("HTTPS://")) return {};
  net_detail::CurlTransfer transfer(net_detail::escapeForRequestLine(address), kUserAgent);
  CURL* easy = transfer.handle();
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectLimit.count()));
  transfer.setIdleLimit(kStallLimit);
  if (!transfer.perform(stop, std::chrono::milliseconds(0))) return {};
  return std::move(transfer.body());
}

}  // namespace tessaly
