#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tessaly {

// Whether a connection to `host` ("name" or "name:port", port 80 when none
// is named; "https://name[:port]", port 443) can be made within `timeout`: "" when it can,
// otherwise the reason ("Could not resolve hostname", "Couldn't connect to server: ..."). Only
// connects; sends nothing.
std::string hostReachProblem(std::string_view host,
                             std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace tessaly
