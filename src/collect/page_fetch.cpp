#include "collect/page_fetch.h"

#include "net/web_client.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

std::string failureReason(const NetResult& result) {
  if (result.ok()) return utf8ToGbk("服务器答复 " + std::to_string(result.status));
  switch (result.failure) {
    case NetFailure::timedOut:
    case NetFailure::tooSlow:
      return utf8ToGbk("读取超时");
    case NetFailure::unreachable:
      return utf8ToGbk("找不到主机");
    case NetFailure::refused:
      return utf8ToGbk("连接被拒绝");
    case NetFailure::untrusted:
      return utf8ToGbk("服务器证书不受信任：") + result.message;
    default:
      return utf8ToGbk("连接出错：") + result.message;
  }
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
