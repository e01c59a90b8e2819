/*
 * Checks the sandbox gateway's signed item query: it answers with the catalogue item when the
 * client's own address builder signed the call, refuses with an error document when a signed piece
 * is changed afterwards, passes stored broken answers through, and counts calls per app key per
 * second. signedTarget builds each call with a ManualClock fixed at kCallTime, so every target
 * carries the timestamp 09:05:03 that the refusal cases edit. call sends a target to the shared
 * sandbox's gw host and parses the body with XmlDocument. The escape test alone builds a Gateway
 * object and asks it directly, without HTTP.
 */
#include "sandbox/gateway.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/error_answer.h"
#include "api/rest_address.h"
#include "sandbox/catalogue.h"
#include "sandbox/query_text.h"
#include "sandbox_client.h"
#include "support/case_name.h"
#include "text/clock.h"
#include "xml/xml_document.h"

namespace tessaly {
namespace {

using testing_support::SandboxClient;
using testing_support::sharedSandbox;
using testing_support::wireTarget;

const LocalTime kCallTime{2013, 5, 1, 9, 5, 3, 0};

// Finds the credential set with this app key among the shared sandbox's; an absent key fails the
// test but still returns an empty set so the caller can go on.
SandboxCredential credential(const std::string& appKey) {
  for (const SandboxCredential& c : sharedSandbox().credentials())
    if (c.appKey == appKey) return c;
  ADD_FAILURE() << "no credential " << appKey;
  return {};
}

const SandboxCredential& unlimited() {
  // Looked up once; the function-local static keeps the copy for the rest of the run.
  static const SandboxCredential c = credential("21000003");
  return c;
}

// The client's own builder signs the call; the gateway checks it.
std::string signedTarget(const std::string& itemId, const SandboxCredential& c) {
  ManualClock clock(kCallTime);
  return wireTarget(
      buildItemGetAddress(itemId, c.appKey, c.appSecret, sharedSandbox().hostName("gw"), clock));
}

// Every answer, refusals included, is expected with status 200 and an XML body; a request that
// fails outright adds a failure and returns an empty document.
XmlDocument call(const std::string& target) {
  SandboxClient gateway(sharedSandbox(), "gw");
  const auto result = gateway.get(target);
  XmlDocument answer;
  if (!result) {
    ADD_FAILURE() << "no answer for " << target;
    return answer;
  }
  EXPECT_EQ(result->status, 200);
  EXPECT_TRUE(answer.loadBytes(result->body)) << result->body;
  return answer;
}

// Only the first occurrence is replaced; if from is missing the test fails and the text comes back
// unchanged, so an edit that no longer matches cannot pass unnoticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct WireCase {
  const char* label;
  bool post;          // the query as a form body instead of in the address
  bool plusForBlank;  // blanks sent as "+" instead of "%20"
};

class SandboxGatewayWireTest : public testing::TestWithParam<WireCase> {};

TEST_P(SandboxGatewayWireTest, AnswersACorrectlySignedItemQueryWithTheItem) {
  const CatalogueItem& item = sharedSandbox().catalogue().items.at(10);
  std::string target = signedTarget(item.numIid, unlimited());
  // The gateway must read "+" as a blank, as form encoding does, and still find the signature
  // matching.
  if (GetParam().plusForBlank) {
    for (auto at = target.find("%20"); at != std::string::npos; at = target.find("%20"))
      target.replace(at, 3, "+");
  }
  XmlDocument answer;
  if (GetParam().post) {
    SandboxClient gateway(sharedSandbox(), "gw");
    // For the form case the text after "?" becomes the body, sent to /router/rest.
    const auto question = target.find('?');
    const auto result =
        gateway.client().Post("/router/rest", gateway.hostHeader(), target.substr(question + 1),
                              "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    ASSERT_TRUE(answer.loadBytes(result->body));
  } else {
    answer = call(target);
  }
  EXPECT_FALSE(isErrorAnswer(answer));
  // Title and price must match the catalogue's stored values byte for byte.
  EXPECT_EQ(answer.text("item_get_response/item/title"), item.title);
  EXPECT_EQ(answer.text("item_get_response/item/price"), item.price);
}

INSTANTIATE_TEST_SUITE_P(Cases, SandboxGatewayWireTest,
                         testing::Values(WireCase{"get with escaped blanks", false, false},
                                         WireCase{"get with plus for blank", false, true},
                                         WireCase{"post form", true, false}),
                         testing_support::CaseName());

struct OddAnswerCase {
  const char* label;
  std::string itemId;
  std::string bodyHolds;  // "" for an empty body
};

class SandboxGatewayOddAnswerTest : public testing::TestWithParam<OddAnswerCase> {};

// Broken answers are neither refusals nor items: the copy engine must count
// the item as failed without moving to another credential set.
TEST_P(SandboxGatewayOddAnswerTest, IsNeitherARefusalNorATitledItem) {
  SandboxClient gateway(sharedSandbox(), "gw");
  const auto result = gateway.get(signedTarget(GetParam().itemId, unlimited()));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  if (GetParam().bodyHolds.empty()) {
    EXPECT_EQ(result->body, "");
  } else {
    EXPECT_NE(result->body.find(GetParam().bodyHolds), std::string::npos) << result->body;
  }
  XmlDocument answer;
  // The load result is ignored: these bodies are not all well-formed XML, and the checks below
  // must hold either way.
  answer.loadBytes(result->body);
  EXPECT_FALSE(isErrorAnswer(answer));
  EXPECT_EQ(answer.text("item_get_response/item/title"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SandboxGatewayOddAnswerTest,
    testing::Values(OddAnswerCase{"empty body", "610000009001", ""},
                    OddAnswerCase{"html page", "610000009002", "502 Bad Gateway"},
                    OddAnswerCase{"no title", "610000009003", "<cid>50010850</cid>"},
                    OddAnswerCase{"truncated", "610000009004", "<item_get_response><item>"}),
    testing_support::CaseName());

struct SignedCallCase {
  const char* label;
  std::string from;  // a piece of the signed target ...
  std::string to;    // ... changed after signing
  std::string code;
  std::string msg;
};

class SandboxGatewayRefusalTest : public testing::TestWithParam<SignedCallCase> {};

TEST_P(SandboxGatewayRefusalTest, RefusesWithTheErrorLayout) {
  const CatalogueItem& item = sharedSandbox().catalogue().items.front();
  // Exactly one piece of the target is edited after signing, so each case tests one check of the
  // gateway.
  const std::string target =
      replaced(signedTarget(item.numIid, unlimited()), GetParam().from, GetParam().to);
  const XmlDocument answer = call(target);
  EXPECT_TRUE(isErrorAnswer(answer));
  EXPECT_EQ(answer.rootName(), "error_response");
  // "@1" picks the root's first child by position, counting from 1.
  EXPECT_EQ(answer.text("@1/code"), GetParam().code);
  EXPECT_EQ(answer.text("@1/msg"), GetParam().msg);
}

// Most edits would also break the signature, yet only the signed-value edits expect 25; the key,
// method, timestamp and version cases expect their own codes, so those checks come before the
// signature check. Removing "%2009:05:03" leaves a date with no time.
INSTANTIATE_TEST_SUITE_P(
    Cases, SandboxGatewayRefusalTest,
    testing::Values(
        SignedCallCase{"item id changed after signing", "num_iid=610000001001",
                       "num_iid=610000001002", "25", "Invalid signature"},
        SignedCallCase{"timestamp changed after signing", "09:05:03", "09:05:04", "25",
                       "Invalid signature"},
        SignedCallCase{"blank of the field list dropped", "has_warranty%20&", "has_warranty&", "25",
                       "Invalid signature"},
        SignedCallCase{"signature altered", "&sign=", "&sign=0", "25", "Invalid signature"},
        SignedCallCase{"signature missing", "&sign=", "&nosign=", "24", "Missing Signature"},
        SignedCallCase{"unknown app key", "app_key=21000003", "app_key=29999999", "29",
                       "Invalid App Key"},
        SignedCallCase{"other method", "method=taobao.item.get", "method=taobao.items.get", "22",
                       "Invalid Method"},
        SignedCallCase{"timestamp without time", "%2009:05:03", "", "31", "Invalid Timestamp"},
        SignedCallCase{"other version", "v=2.0", "v=1.0", "34", "Unsupported Version"}),
    testing_support::CaseName());

struct OddCredentialCase {
  const char* label;
  std::string appKey;
  std::string appSecret;
};

class SandboxGatewayEscapeTest : public testing::TestWithParam<OddCredentialCase> {};

// Values with the marks that shape a query travel percent-encoded, and the
// gateway decodes exactly the values that were signed.
TEST_P(SandboxGatewayEscapeTest, GatewayVerifiesValuesThatNeedEscaping) {
  const OddCredentialCase& c = GetParam();
  // One credential set; its third field, 0, is the calls per second, which the credentials test
  // counts as no limit.
  Gateway gateway({{c.appKey, c.appSecret, 0}});
  // Maps an item id to the body the gateway returns for it.
  gateway.setAnswers({{"610000001001", "<item_get_response/>"}});
  ManualClock clock(kCallTime);
  const std::string target =
      wireTarget(buildItemGetAddress("610000001001", c.appKey, c.appSecret, "gw.localhost", clock));
  const std::string_view query = queryOfTarget(target);
  // A raw "#" would end the query at a fragment, so the builder must have percent-encoded it.
  EXPECT_EQ(query.find('#'), std::string_view::npos) << query;
  const QueryParameters parameters = parseQuery(query);
  // 9 parameters whatever the key holds: an unescaped "&" or "=" in "k&num_iid=1" would split off
  // a tenth.
  ASSERT_EQ(parameters.size(), 9u) << query;
  // parseQuery decodes, so the key comes back exactly as it was signed, "%" and "+" included.
  EXPECT_EQ(parameters.front(), std::make_pair(std::string("app_key"), c.appKey));
  EXPECT_EQ(gateway.answer(parameters), "<item_get_response/>") << query;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SandboxGatewayEscapeTest,
    testing::Values(OddCredentialCase{"ampersand and equals", "k&num_iid=1", "s"},
                    OddCredentialCase{"hash", "k#1", "s#"}, OddCredentialCase{"plus", "k+1", "s"},
                    OddCredentialCase{"percent", "k%201", "s"},
                    OddCredentialCase{"plain", "21000003", "s"}),
    testing_support::CaseName());

TEST(SandboxGatewayTest, RefusesAnUnknownItemThatIsCorrectlySigned) {
  // Signed correctly but absent from the catalogue: code 15, with a sub_code naming the missing
  // item.
  const XmlDocument answer = call(signedTarget("610000999999", unlimited()));
  EXPECT_TRUE(isErrorAnswer(answer));
  EXPECT_EQ(answer.text("@1/code"), "15");
  EXPECT_EQ(answer.text("@1/sub_code"), "isv.item-not-exist:invalid-numIid");
}

TEST(SandboxGatewayTest, RefusesAnAppKeyOverItsQuotaUntilTheSecondHasPassed) {
  // setQuota changes the shared sandbox for later tests too, which is why the quota is set back to
  // callsPerSecond at the end.
  const SandboxCredential limited = credential("21000002");
  ASSERT_EQ(limited.callsPerSecond, 1);
  const std::string target =
      signedTarget(sharedSandbox().catalogue().items.front().numIid, limited);
  // The three calls must fall within one second; a machine too busy for that
  // gets another try.
  XmlDocument refused;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // With a quota of 2, two calls pass and the third in the same second is refused; each attempt
    // sets the quota again.
    sharedSandbox().setQuota(limited.appKey, 2);
    const auto start = std::chrono::steady_clock::now();
    const bool firstPassed = !isErrorAnswer(call(target));
    const bool secondPassed = !isErrorAnswer(call(target));
    refused = call(target);
    // Over 900 ms the second may have turned between calls, so the attempt is repeated, up to
    // three times; the last refused answer is checked either way.
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(900)) continue;
    EXPECT_TRUE(firstPassed);
    EXPECT_TRUE(secondPassed);
    break;
  }
  EXPECT_EQ(refused.text("@1/code"), "7");
  EXPECT_EQ(refused.text("@1/msg"), "App Call Limited");
  EXPECT_EQ(refused.text("@1/sub_code"), "accesscontrol.limited-by-app-access-count");
  EXPECT_FALSE(isErrorAnswer(
      call(signedTarget(sharedSandbox().catalogue().items.front().numIid, unlimited()))))
      << "another key keeps its own count";
  // 1.1 s carries the count past the second in which the calls were made, so the same target
  // passes again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_FALSE(isErrorAnswer(call(target)));
  sharedSandbox().setQuota(limited.appKey, limited.callsPerSecond);
}

TEST(SandboxGatewayTest, CredentialSetsIncludeSmallQuotasAndAnUnlimitedOne) {
  int limited = 0;
  int open = 0;
  for (const SandboxCredential& c : sharedSandbox().credentials())
    (c.callsPerSecond > 0 ? limited : open)++;
  EXPECT_GE(limited, 2);
  EXPECT_GE(open, 1);
}

// Every path the item record, its pictures and its SKUs read, checked against
// the catalogue through the project's own XML reader.
TEST(SandboxGatewayTest, ItemAnswerCarriesEveryPathTheItemRecordReads) {
  const Catalogue& catalogue = sharedSandbox().catalogue();
  const std::string port = std::to_string(sharedSandbox().port());
  int checked = 0;
  for (const CatalogueItem& item : catalogue.items) {
    // Only items with SKUs, property pictures, aliases and input pids are checked, so every path
    // below has a value to compare.
    if (item.skus.empty() || item.propImages.empty() || item.propertyAlias.empty() ||
        item.inputPids.empty())
      continue;
    SCOPED_TRACE(item.numIid);
    const XmlDocument a = call(signedTarget(item.numIid, unlimited()));
    const std::string p = "item_get_response/item/";
    EXPECT_EQ(a.text(p + "cid"), item.cid);
    EXPECT_EQ(a.text(p + "seller_cids"), item.sellerCids);
    EXPECT_EQ(a.text(p + "location/state"), item.state);
    EXPECT_EQ(a.text(p + "location/city"), item.city);
    EXPECT_EQ(a.text(p + "num"), item.num);
    EXPECT_EQ(a.text(p + "valid_thru"), item.validThru);
    EXPECT_EQ(a.text(p + "freight_payer"), item.freightPayer);
    EXPECT_EQ(a.text(p + "ems_fee"), item.emsFee);
    EXPECT_EQ(a.text(p + "express_fee"), item.expressFee);
    EXPECT_EQ(a.text(p + "post_fee"), item.postFee);
    EXPECT_EQ(a.text(p + "list_time"), item.listTime);
    EXPECT_EQ(a.text(p + "props"), item.props);
    EXPECT_EQ(a.text(p + "modified"), item.modified);
    EXPECT_EQ(a.text(p + "approve_status"), item.approveStatus);
    EXPECT_EQ(a.text(p + "has_warranty"), item.hasWarranty);
    EXPECT_EQ(a.text(p + "input_pids"), item.inputPids);
    EXPECT_EQ(a.text(p + "input_str"), item.inputStr);
    EXPECT_EQ(a.text(p + "outer_id"), item.outerId);
    EXPECT_EQ(a.text(p + "property_alias"), item.propertyAlias);
    ASSERT_EQ(a.childCount(p + "skus"), static_cast<int>(item.skus.size()));
    const CatalogueSku& last = item.skus.back();
    // Positions count from 1, so "skus/@" with the SKU count reads the last SKU, compared with
    // skus.back().
    const std::string sku = p + "skus/@" + std::to_string(item.skus.size()) + "/";
    EXPECT_EQ(a.text(sku + "price"), last.price);
    EXPECT_EQ(a.text(sku + "quantity"), last.quantity);
    EXPECT_EQ(a.text(sku + "outer_id"), last.outerId);
    EXPECT_EQ(a.text(sku + "properties"), last.properties);
    ASSERT_EQ(a.childCount(p + "item_imgs"), static_cast<int>(item.itemImages.size()));
    // withPort puts the sandbox's port into the catalogue's picture address before the compare.
    EXPECT_EQ(a.text(p + "item_imgs/@1/url"), testing_support::withPort(item.itemImages[0]));
    ASSERT_EQ(a.childCount(p + "prop_imgs"), static_cast<int>(item.propImages.size()));
    EXPECT_EQ(a.text(p + "prop_imgs/@1/properties"), item.propImages[0].properties);
    EXPECT_NE(a.text(p + "prop_imgs/@1/url").find(":" + port + "/taobao/p/"), std::string::npos);
    // The description arrives entity-escaped, as the copy engine's clean-up expects.
    EXPECT_NE(
        a.text(p + "desc").find("&lt;img src=&quot;http://img.localhost:" + port + "/taobao/desc/"),
        std::string::npos);
    ++checked;
  }
  // At least three items must pass the filter, or the loop would prove little.
  EXPECT_GE(checked, 3);
}

}  // namespace
}  // namespace tessaly
