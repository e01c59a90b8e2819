#include "collect/page_fetch.h"

#include "net/web_client.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// What failed, in the user's words, without the page's address (the log
// line names the page).
std::string failureReason(const NetResult& result) {
  Failure failure = userFailure(result, {});
  failure.detail = utf8ToGbk(failure.detail);
  return chineseFailureText(failure);
}

}  // namespace

PageFetch webPageFetch() {
  return [](const std::string& address, std::stop_token stop) {
    NetResult result = fetchResult(address, {}, std::move(stop));
    if (!result.ok() || result.status >= 400) {
      return PageAnswer::failed(
          failureReason(result),
          result.ok() ? "the server answered " + std::to_string(result.status) : result.message);
    }
    return PageAnswer(std::move(result.body));
  };
}

}  // namespace tessaly
