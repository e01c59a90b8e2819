/*
 * Drives ItemQuery::ask against a scripted fetch function in place of the network, so each test
 * lists the replies the gateway gives. It then checks the Result, the refusal count, the last
 * refusal's words, whether the transfer failed and the title left in the answer document. The main
 * table covers how refusals, timeouts and HTTP statuses decide between moving on to the next
 * credential set and giving up. Further tests cover answers past the parser's count limits, a
 * query forbidden by the mayQuery event and an empty credential list.
 */
#include "api/item_query.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "net/network_policy.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// A complete item answer; its title Cup is what the answered cases expect to read back.
const std::string kItem =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>Cup</title>"
    "</item></item_get_response>";
// A refusal carrying all four words; the cases expect the query to move on to another credential
// set after it.
const std::string kLimited =
    "<error_response><code>7</code><msg>App Call Limited</msg>"
    "<sub_code>accesscontrol.limited-by-app-access-count</sub_code>"
    "<sub_msg>This ban will last for 1 more seconds</sub_msg></error_response>";
// A refusal about the item itself; the cases expect its words to be kept as lastRefusal even when
// other refusals come before or after it.
const std::string kNoSuchItem =
    "<error_response><code>15</code><msg>Remote service error</msg>"
    "<sub_code>isv.item-not-exist:invalid-numIid</sub_code>"
    "<sub_msg>item not exist</sub_msg></error_response>";
// A refusal with code and msg but no sub_code or sub_msg, so its GatewayRefusal has two empty
// fields.
const std::string kBadSignature =
    "<error_response><code>25</code><msg>Invalid signature</msg></error_response>";

// Wraps a body as a complete transfer with status 200.
NetResult answer(const std::string& body) { return NetAnswer{body, 200}; }
// A transport failure, which the cases expect to end the query at once with transferFailed set
// rather than trying another set.
NetResult timedOut() {
  return Failure{FailureKind::timedOut, {}, "no complete answer within 90 ms"};
}

// One scripted run: sets is how many credential sets the list holds, and refusals is the expected
// refusals() count.
struct QueryCase {
  std::string label;
  int sets;
  std::vector<NetResult> replies;      // one per query, in turn
  std::optional<FailureKind> failure;  // none: answered
  int refusals;
  GatewayRefusal lastRefusal;
  bool transferFailed;  // the last query brought no answer
  std::string title;    // of the answer left in the document
};

class ItemQueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(ItemQueryTest, GivesTheAnswerOrTheReason) {
  const QueryCase& c = GetParam();
  std::vector<CredentialSet> sets;
  // Sets are named key1, key2 and so on and share one secret, so only the app key differs between
  // them.
  for (int i = 1; i <= c.sets; ++i) sets.push_back({"key" + std::to_string(i), "secret"});
  const CredentialList list(sets);
  std::vector<std::string> addresses;
  ManualClock clock;
  // Records each address the query asks and answers with the reply at the same position; at()
  // throws when the query asks more often than the case lists, which fails the test.
  ItemQuery query(list, "gw.localhost", clock, [&](const std::string& address, std::stop_token) {
    addresses.push_back(address);
    return c.replies.at(addresses.size() - 1);
  });
  // Counts of the two events, checked below against the number of replies.
  int further = 0;
  int allRefused = 0;
  ItemQueryEvents events;
  events.afterFurtherQuery = [&] { ++further; };
  events.afterAllRefused = [&] { ++allRefused; };

  // The item id must appear in every address, as checked at the end.
  const Result<void> asked = query.ask("610000000001", events, {});
  EXPECT_EQ(asked.ok(), !c.failure);
  if (!asked.ok()) {
    EXPECT_EQ(asked.failure().kind, c.failure) << asked.failure().detail;
    // A failure names the gateway host as where it happened.
    EXPECT_EQ(asked.failure().where, "gw.localhost");
  }
  EXPECT_EQ(query.refusals(), c.refusals);
  EXPECT_EQ(query.lastRefusal(), c.lastRefusal);
  EXPECT_EQ(query.transferFailed(), c.transferFailed);
  EXPECT_EQ(query.answer().text("@1/item/title"), c.title);
  // Every listed reply must have been used, so the number of queries is exactly what the case
  // scripts.
  EXPECT_EQ(addresses.size(), c.replies.size());
  // afterFurtherQuery fires once per query after the first, e.g. 2 times for three replies.
  EXPECT_EQ(further, static_cast<int>(c.replies.size()) - 1);
  // afterAllRefused fires once only when every query was refused, as in the three-refusal cases,
  // and never otherwise.
  EXPECT_EQ(allRefused, c.refusals == static_cast<int>(c.replies.size()) ? 1 : 0);
  for (const std::string& address : addresses) {
    EXPECT_TRUE(address.starts_with("http://gw.localhost/router/rest?")) << address;
    EXPECT_NE(address.find("num_iid=610000000001&"), std::string::npos) << address;
  }
}

// Expected words of kLimited, field for field.
const GatewayRefusal kLimitedWords{"7", "App Call Limited",
                                   "accesscontrol.limited-by-app-access-count",
                                   "This ban will last for 1 more seconds"};
const GatewayRefusal kSignatureWords{"25", "Invalid signature", "", ""};
const GatewayRefusal kNoSuchItemWords{"15", "Remote service error",
                                      "isv.item-not-exist:invalid-numIid", "item not exist"};

// With two sets an all-refused run takes three queries, and with one set a refusal is still
// followed by a second query. A 429 status counts as a refusal with empty words and moves on.
// Other error statuses end the query with httpStatus, unless the body is itself a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemQueryTest,
    testing::Values(
        QueryCase{"answered_at_once", 2, {answer(kItem)}, std::nullopt, 0, {}, false, "Cup"},
        QueryCase{"answered_after_a_refusal",
                  2,
                  {answer(kLimited), answer(kItem)},
                  std::nullopt,
                  1,
                  kLimitedWords,
                  false,
                  "Cup"},
        QueryCase{"every_set_refused_keeps_the_last_words",
                  2,
                  {answer(kLimited), answer(kLimited), answer(kBadSignature)},
                  FailureKind::gatewayRefused,
                  3,
                  kSignatureWords,
                  false,
                  ""},
        QueryCase{"a_refusal_about_the_item_outweighs_later_limits",
                  2,
                  {answer(kNoSuchItem), answer(kLimited), answer(kLimited)},
                  FailureKind::gatewayRefused,
                  3,
                  kNoSuchItemWords,
                  false,
                  ""},
        QueryCase{"a_refusal_about_the_item_outweighs_earlier_ones",
                  2,
                  {answer(kLimited), answer(kNoSuchItem), answer(kBadSignature)},
                  FailureKind::gatewayRefused,
                  3,
                  kNoSuchItemWords,
                  false,
                  ""},
        QueryCase{"no_answer", 2, {timedOut()}, FailureKind::timedOut, 0, {}, true, ""},
        QueryCase{"no_answer_after_a_refusal",
                  2,
                  {answer(kLimited), timedOut()},
                  FailureKind::timedOut,
                  1,
                  kLimitedWords,
                  true,
                  ""},
        QueryCase{"error_status_fails_with_the_status",
                  1,
                  {NetAnswer{"<html>502 Bad Gateway</html>", 502}},
                  FailureKind::httpStatus,
                  0,
                  {},
                  false,
                  ""},
        QueryCase{"an_item_with_an_error_status_is_not_read",
                  2,
                  {NetAnswer{kItem, 500}},
                  FailureKind::httpStatus,
                  0,
                  {},
                  false,
                  ""},
        QueryCase{"a_refusal_with_an_error_status_is_a_refusal",
                  1,
                  {NetAnswer{kLimited, 403}, answer(kItem)},
                  std::nullopt,
                  1,
                  kLimitedWords,
                  false,
                  "Cup"},
        QueryCase{"too_many_requests_moves_to_the_next_set",
                  2,
                  {NetAnswer{"slow down", 429}, answer(kItem)},
                  std::nullopt,
                  1,
                  {},
                  false,
                  "Cup"},
        QueryCase{"too_many_requests_from_every_set",
                  2,
                  {NetAnswer{"", 429}, NetAnswer{"", 429}, NetAnswer{"", 429}},
                  FailureKind::httpStatus,
                  3,
                  {},
                  false,
                  ""}),
    testing_support::CaseName());

// An answer that breaks one of the parser's count limits, and the failure it should report.
struct TooLargeCase {
  const char* label;
  std::string repeated;  // inside the item, once more than kMaxAnswerElements
  XmlLoadFailure failure;
  std::string detail;  // UTF-8
};

class ItemQueryTooLargeTest : public testing::TestWithParam<TooLargeCase> {};

// An answer that would make more than an item may is not read, and says
// which limit it went past; the same answer a little smaller is read.
TEST_P(ItemQueryTooLargeTest, FailsPastTheItemLimits) {
  const CredentialList list(std::vector<CredentialSet>{{"key", "secret"}});
  ManualClock clock;
  std::string body;
  // The fetch reads body only when called, so changing body between asks changes the answer of the
  // same query object.
  ItemQuery query(list, "gw.localhost", clock,
                  [&](const std::string&, std::stop_token) { return answer(body); });
  std::string repeated;
  // kMaxAnswerElements + 1 copies of the fragment; the attribute fragment adds two attributes per
  // copy, and the case expects the attribute limit to be the one named.
  for (std::size_t i = 0; i <= kMaxAnswerElements; ++i) repeated += GetParam().repeated;
  body = "<item_get_response><item><title>Cup</title>" + repeated + "</item></item_get_response>";
  const Result<void> tooLarge = query.ask("1", {}, {});
  ASSERT_FALSE(tooLarge.ok());
  EXPECT_EQ(tooLarge.failure().kind, FailureKind::tooLarge);
  // The detail is GBK text, converted here so the expected UTF-8 string can be written in the
  // source.
  EXPECT_EQ(gbkToUtf8(tooLarge.failure().detail), GetParam().detail);
  // An oversized answer did arrive, so this is not a transfer failure.
  EXPECT_FALSE(query.transferFailed());
  EXPECT_EQ(query.answer().loadFailure(), GetParam().failure);
  // Nothing from the rejected answer is kept, so the title reads empty.
  EXPECT_EQ(query.answer().text("@1/item/title"), "");

  // The same query object asked again with a small answer must load it and clear the earlier load
  // failure.
  body = "<item_get_response><item><title>Cup</title></item></item_get_response>";
  EXPECT_TRUE(query.ask("1", {}, {}).ok());
  EXPECT_EQ(query.answer().loadFailure(), XmlLoadFailure::none);
  EXPECT_EQ(query.answer().text("@1/item/title"), "Cup");
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemQueryTooLargeTest,
                         testing::Values(TooLargeCase{"empty_elements", "<b/>",
                                                      XmlLoadFailure::tooManyElements,
                                                      "接口应答过大：元素多于200000个"},
                                         TooLargeCase{"attributes", "<b a=\"\" c=\"\"/>",
                                                      XmlLoadFailure::tooManyAttributes,
                                                      "接口应答过大：属性多于200000个"},
                                         TooLargeCase{"cdata_sections", "<![CDATA[]]>",
                                                      XmlLoadFailure::tooManyCdataSections,
                                                      "接口应答过大：CDATA段多于200000个"}),
                         testing_support::CaseName());

TEST(ItemQueryStopTest, QueryThatMayNotBeSentIsStopped) {
  const CredentialList list(std::vector<CredentialSet>{{"key", "secret"}});
  int fetches = 0;
  ItemQuery query(list, "gw.localhost", systemClock(), [&](const std::string&, std::stop_token) {
    ++fetches;
    return answer(kItem);
  });
  ItemQueryEvents events;
  // Forbidding the query makes ask fail with stopped before any fetch, and it counts as a failed
  // transfer.
  events.mayQuery = [] { return false; };
  const Result<void> asked = query.ask("1", events, {});
  ASSERT_FALSE(asked.ok());
  EXPECT_EQ(asked.failure().kind, FailureKind::stopped);
  EXPECT_TRUE(query.transferFailed());
  EXPECT_EQ(fetches, 0);
}

TEST(ItemQueryStopTest, NoCredentialSetsSendNothing) {
  // A default CredentialList holds no sets; ask must fail with exactly Failure{noCredentials} and
  // never call fetch.
  const CredentialList list;
  int fetches = 0;
  ItemQuery query(list, "gw.localhost", systemClock(), [&](const std::string&, std::stop_token) {
    ++fetches;
    return answer(kItem);
  });
  const Result<void> asked = query.ask("1", {}, {});
  ASSERT_FALSE(asked.ok());
  EXPECT_EQ(asked.failure(), Failure{FailureKind::noCredentials});
  EXPECT_EQ(fetches, 0);
}

}  // namespace
}  // namespace tessaly
