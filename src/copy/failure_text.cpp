#include "copy/failure_text.h"

#include "net/network_policy.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

std::string answerTooLargeText(XmlLoadFailure failure) {
  const auto past = [](const char* what, std::size_t most) {
    return utf8ToGbk(std::string("接口应答过大：") + what + "多于" + std::to_string(most) + "个");
  };
  switch (failure) {
    case XmlLoadFailure::tooManyElements:
      return past("元素", kMaxAnswerElements);
    case XmlLoadFailure::tooManyAttributes:
      return past("属性", kMaxAnswerAttributes);
    case XmlLoadFailure::tooManyCdataSections:
      return past("CDATA段", kMaxAnswerCdataSections);
    case XmlLoadFailure::none:
    case XmlLoadFailure::malformed:
      break;
  }
  return {};
}

}  // namespace

std::string queryFailureText(const ItemQueryResult& asked) {
  switch (asked.outcome) {
    case ItemQueryOutcome::refused: {
      const GatewayRefusal& refusal = asked.lastRefusal;
      return utf8ToGbk("接口拒绝：code=") + refusal.code + " msg=" + refusal.msg +
             " sub_msg=" + refusal.subMsg;
    }
    case ItemQueryOutcome::transferFailed: {
      if (asked.transfer.failure == NetFailure::untrusted)
        return utf8ToGbk("接口证书不受信任：") + utf8ToGbk(asked.transfer.message);
      std::string text = utf8ToGbk("接口无应答：") + utf8ToGbk(asked.transfer.message);
      if (asked.transfer.status != 0) text += " HTTP " + std::to_string(asked.transfer.status);
      return text;
    }
    case ItemQueryOutcome::httpError:
      return utf8ToGbk("接口返回 HTTP ") + std::to_string(asked.transfer.status);
    case ItemQueryOutcome::answerTooLarge:
      return answerTooLargeText(asked.answerFailure);
    case ItemQueryOutcome::noCredentials:
      return utf8ToGbk("没有可用的App参数");
    case ItemQueryOutcome::invalidItemId:
      return utf8ToGbk("宝贝ID不是数字，未查询");
    case ItemQueryOutcome::answered:
      break;
  }
  return {};
}

std::string noTitleText() { return utf8ToGbk("接口应答中没有宝贝标题"); }

std::string pictureFailureText(const PictureFailure& failure) {
  return utf8ToGbk("图片失败：") + failure.address + utf8ToGbk(" 文件：") + failure.path +
         utf8ToGbk(" 原因：") + failure.reason;
}

}  // namespace tessaly
