#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "api/credential_list.h"
#include "api/error_answer.h"
#include "net/net_result.h"
#include "shared/result.h"
#include "text/clock.h"
#include "xml/xml_document.h"

namespace tessaly {

// Sends one query address and gives back the transfer's result; tests put
// fakes here.
using QueryFetch = std::function<NetResult(const std::string& address, std::stop_token)>;

// fetchResult() with every request option at its default.
QueryFetch networkQueryFetch();

// What the caller hears while one item is queried. Each may be left empty.
struct ItemQueryEvents {
  // Asked before every query; false sends nothing and the query counts as
  // stopped (a copy worker waits here while its run is paused).
  std::function<bool()> mayQuery;
  // After each further query made because of a refusal.
  std::function<void()> afterFurtherQuery;
  // Once, when the last further query was refused as well.
  std::function<void()> afterAllRefused;
};

// One worker's item queries. Each ask builds the signed taobao.item.get
// address with the worker's next credential set, fetches it and loads the
// answer, and while the gateway refuses moves on to the next set, as
// kFurtherQueriesPerCredentialSet allows; an answer with the status
// kTooManyRequestsStatus counts as a refusal. Answers are read within the
// item limits of kMaxAnswerElements and its kin. The last answer stays in
// answer() for the item record to be read from, whether the ask failed or
// not; an answer with an error status leaves it empty.
class ItemQuery {
 public:
  // `credentials` must outlive the query.
  ItemQuery(const CredentialList& credentials, std::string gatewayHost, const Clock& clock,
            QueryFetch fetch);

  // Nothing when the last query brought an answer that is not a refusal;
  // otherwise the failure the user is told of, at the gateway's host where
  // a query was made: the last transfer's own failure when it brought no
  // answer (stopped, when events.mayQuery said no), gatewayRefused with the
  // gateway's code, msg and sub_msg when every set asked was refused,
  // httpStatus for an answer with an error status, tooLarge when the answer
  // made more than an item may (the limit it went past as the detail),
  // noCredentials without a set to query with, and notAnItemId, nothing
  // sent, when the id is not all digits.
  Result<void> ask(std::string_view itemId, const ItemQueryEvents& events, std::stop_token stop);
  const XmlDocument& answer() const { return m_answer; }
  // Of the last ask: how many answers were refusals; the gateway's words of
  // the last refusal about the item itself, else of the last refusal (empty
  // when there was none); whether its last query's transfer brought no
  // answer.
  int refusals() const { return m_refusals; }
  const GatewayRefusal& lastRefusal() const { return m_lastRefusal; }
  bool transferFailed() const { return !m_lastTransfer.ok(); }

 private:
  bool queryRefused(std::string_view itemId, const CredentialSet& set,
                    const ItemQueryEvents& events, std::stop_token stop);

  const CredentialList& m_credentials;
  const std::string m_gatewayHost;
  const Clock& m_clock;
  const QueryFetch m_fetch;
  CredentialCursor m_cursor;
  XmlDocument m_answer;
  // Without its body, which is in m_answer.
  NetResult m_lastTransfer = NetAnswer{};
  int m_refusals = 0;
  GatewayRefusal m_lastRefusal;
};

}  // namespace tessaly
