#include "collect/page_fetch.h"

#include "net/web_client.h"

namespace tessaly {

PageFetch webPageFetch() {
  return [](const std::string& address, std::stop_token stop) {
    return fetch(address, {}, std::move(stop));
  };
}

}  // namespace tessaly
