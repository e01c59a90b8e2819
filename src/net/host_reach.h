#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "shared/failure_kind.h"

namespace tessaly {

// Whether a connection to `host` ("name" or "name:port", port 80 when none
// is named; "https://name[:port]", port 443) can be made within `timeout`:
// nothing when it can, otherwise the failure (connection refused, name not
// resolved, timed out...) with the library's words as its detail. Only
// connects; sends nothing.
std::optional<Failure> hostReachFailure(
    std::string_view host, std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace tessaly
