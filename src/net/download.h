#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "net/net_result.h"
#include "net/network_policy.h"

namespace tessaly {

// A plain blocking GET of a full address ("http://host/path"), as pictures
// are fetched. Any answer but a success is a failure (a 404 page is not a
// picture), as are a body over kMaxBodyBytes, a limit that runs out and a
// stop requested through `stop`.
NetResult downloadResult(std::string_view address, std::stop_token stop = {},
                         const TransferLimits& limits = kPictureTransferLimits);

// The body of downloadResult(); empty on every failure.
std::string download(std::string_view address, std::stop_token stop = {});

}  // namespace tessaly
