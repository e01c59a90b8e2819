#pragma once

#include <functional>
#include <stop_token>
#include <string>

namespace tessaly {

// Fetches one page by its address alone and gives the body bytes, empty on
// every failure; an abandoned (stopped) fetch also gives empty bytes.
using PageFetch = std::function<std::string(const std::string& address, std::stop_token stop)>;

// The web client's GET with every option at its default.
PageFetch webPageFetch();

}  // namespace tessaly
