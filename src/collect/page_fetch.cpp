#include "collect/page_fetch.h"

#include "net/web_client.h"
#include "shared/failure_kind.h"

namespace tessaly {

namespace {

// A page that came with an error status.
Failure errorPage(long status) { return {FailureKind::httpStatus, {}, {}, status}; }

}  // namespace

// The failure is told without the page's address: the log line names the page.
PageFetch webPageFetch() {
  return [](const std::string& address, std::stop_token stop) {
    NetResult result = fetchResult(address, {}, std::move(stop));
    if (!result)
      return PageAnswer::failed(chineseFailureText(result.failure()), result.failure().detail);
    if (result->status >= 400) {
      return PageAnswer::failed(chineseFailureText(errorPage(result->status)),
                                "the server answered " + std::to_string(result->status));
    }
    return PageAnswer(std::move(result->body));
  };
}

}  // namespace tessaly
