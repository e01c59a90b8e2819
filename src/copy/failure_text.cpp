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

bool isFileKind(FailureKind kind) {
  return kind == FailureKind::diskFull || kind == FailureKind::readOnly;
}

}  // namespace

Failure queryFailure(const ItemQueryResult& asked, const std::string& gateway) {
  switch (asked.outcome) {
    case ItemQueryOutcome::refused: {
      const GatewayRefusal& refusal = asked.lastRefusal;
      return {FailureKind::gatewayRefused, gateway,
              "code=" + refusal.code + " msg=" + refusal.msg + " sub_msg=" + refusal.subMsg};
    }
    case ItemQueryOutcome::transferFailed: {
      Failure failure = asked.transfer.failure();
      failure.where = gateway;
      return failure;
    }
    case ItemQueryOutcome::httpError:
      return {FailureKind::httpStatus, gateway, {}, asked.transfer->status};
    case ItemQueryOutcome::answerTooLarge:
      return {FailureKind::tooLarge, gateway, answerTooLargeText(asked.answerFailure)};
    case ItemQueryOutcome::noCredentials:
      return {FailureKind::noCredentials};
    case ItemQueryOutcome::invalidItemId:
      return {FailureKind::notAnItemId};
    case ItemQueryOutcome::answered:
      break;
  }
  return {};
}

Failure noTitleFailure() { return {FailureKind::noTitle}; }

Failure pictureFailure(const PictureFailure& failure) {
  // A file that could not be written is named by its path, a picture that
  // did not come by its address.
  if (isFileKind(failure.kind) || failure.address.empty())
    return {failure.kind, failure.path, failure.reason};
  return {failure.kind, failure.address, failure.reason, failure.status};
}

}  // namespace tessaly
