/*
 * Picture downloads call sendRequest with the picture profile and only the given limits; download
 * keeps just the body.
 */
#include "net/download.h"

#include "net/request.h"

namespace tessaly {

NetResult downloadResult(std::string_view address, std::stop_token stop,
                         const TransferLimits& limits) {
  return net_detail::sendRequest(address, net_detail::kPictureDownload, {.limits = limits},
                                 std::move(stop));
}

std::string download(std::string_view address, std::stop_token stop) {
  NetResult result = downloadResult(address, stop);
  // An empty string stands both for a failure and for an empty body.
  return result ? std::move(result->body) : std::string();
}

}  // namespace tessaly
