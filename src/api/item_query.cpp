#include "api/item_query.h"

#include <utility>

#include "api/rest_address.h"
#include "net/network_policy.h"
#include "net/web_client.h"
#include "shared/item_list.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

bool aboutTheItem(const GatewayRefusal& refusal) { return refusal.subCode.starts_with("isv."); }

bool isErrorStatus(long status) { return status >= 400; }

// Which item limit an answer went past, in the user's words (GBK).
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

QueryFetch networkQueryFetch() {
  return [](const std::string& address, std::stop_token stop) {
    return fetchResult(address, RequestOptions{}, std::move(stop));
  };
}

ItemQuery::ItemQuery(const CredentialList& credentials, std::string gatewayHost, const Clock& clock,
                     QueryFetch fetch)
    : m_credentials(credentials),
      m_gatewayHost(std::move(gatewayHost)),
      m_clock(clock),
      m_fetch(std::move(fetch)),
      m_cursor(credentials) {
  m_answer.setLoadLimits({.elements = kMaxAnswerElements,
                          .attributes = kMaxAnswerAttributes,
                          .cdataSections = kMaxAnswerCdataSections});
}

Result<void> ItemQuery::ask(std::string_view itemId, const ItemQueryEvents& events,
                            std::stop_token stop) {
  m_refusals = 0;
  m_lastRefusal = {};
  m_lastTransfer = NetAnswer{};
  if (!isItemId(itemId) || m_credentials.empty()) {
    m_answer.loadBytes("");
    return Failure{isItemId(itemId) ? FailureKind::noCredentials : FailureKind::notAnItemId};
  }
  CredentialRotation rotation;
  rotation.queryRefused = [&](const CredentialSet& set) {
    return queryRefused(itemId, set, events, stop);
  };
  rotation.afterFurtherQuery = events.afterFurtherQuery;
  rotation.afterAllRefused = events.afterAllRefused;
  queryWithRotation(m_cursor, rotation);

  if (!m_lastTransfer) {
    Failure failure = m_lastTransfer.failure();
    failure.where = m_gatewayHost;
    return failure;
  }
  if (isErrorAnswer(m_answer)) {
    return Failure{FailureKind::gatewayRefused, m_gatewayHost,
                   "code=" + m_lastRefusal.code + " msg=" + m_lastRefusal.msg +
                       " sub_msg=" + m_lastRefusal.subMsg};
  }
  if (isErrorStatus(m_lastTransfer->status))
    return Failure{FailureKind::httpStatus, m_gatewayHost, {}, m_lastTransfer->status};
  const XmlLoadFailure loadFailure = m_answer.loadFailure();
  if (loadFailure != XmlLoadFailure::none && loadFailure != XmlLoadFailure::malformed)
    return Failure{FailureKind::tooLarge, m_gatewayHost, answerTooLargeText(loadFailure)};
  return {};
}

// Loads the answer of one query and says whether the gateway refused the
// set. A query that may not be sent loads an empty answer.
bool ItemQuery::queryRefused(std::string_view itemId, const CredentialSet& set,
                             const ItemQueryEvents& events, std::stop_token stop) {
  if (events.mayQuery && !events.mayQuery()) {
    m_lastTransfer = Failure{FailureKind::stopped, {}, "stopped before the query was sent"};
  } else {
    const std::string address =
        buildItemGetAddress(itemId, set.appKey, set.appSecret, m_gatewayHost, m_clock);
    m_lastTransfer = m_fetch(address, stop);
  }
  std::string bytes = m_lastTransfer ? std::exchange(m_lastTransfer->body, {}) : std::string();
  // The answer is taken as text: it ends at its first zero byte.
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  m_answer.loadBytes(bytes);
  const bool refused = isErrorAnswer(m_answer);
  const long status = m_lastTransfer ? m_lastTransfer->status : 0;
  if (!refused && isErrorStatus(status)) {
    // An error page is no item: nothing of it may be read as one.
    m_answer.loadBytes("");
    if (status != kTooManyRequestsStatus) return false;
    ++m_refusals;
    return true;
  }
  if (!refused) return false;
  ++m_refusals;
  // A refusal about the item itself (an "isv." sub code: no such item, ...)
  // says more than later ones about the credential set (limits, signature),
  // which only follow from the rotation; it is the one kept.
  GatewayRefusal refusal = gatewayRefusal(m_answer);
  if (!aboutTheItem(m_lastRefusal) || aboutTheItem(refusal)) m_lastRefusal = std::move(refusal);
  return true;
}

}  // namespace tessaly
