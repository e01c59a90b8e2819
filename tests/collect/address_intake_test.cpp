/*
 * Tests collection intake from addresses: how a list address is classified, what a single-item,
 * shop or list intake logs and fetches, and which rows it adds. It also covers the add button's
 * state, refusal of a second click while a fetch runs, the shop's list name, and the prompt text
 * the address box shows per mode. The intake cases run through CollectHarness over a PageTable of
 * GBK fixture pages. Each case compares the outcome, the leading log messages in UTF-8, the
 * leading fetched addresses and, where readers did not start, the list rows.
 */
#include "collect/address_intake.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "collect/address_box.h"
#include "collect_harness.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using testing_support::CollectHarness;
using testing_support::gbk;

using Kind = ListAddressKind;

// The expected ListAddress is the kind plus the extracted key. The key is empty where the kind is
// found but no key is taken.
struct ListAddressCase {
  std::string label;
  std::string address;
  Kind kind;
  std::string key;
};

class ListAddressTest : public ::testing::TestWithParam<ListAddressCase> {};

TEST_P(ListAddressTest, FourTestsInOrder) {
  const ListAddressCase& c = GetParam();
  EXPECT_EQ(classifyListAddress(c.address), (ListAddress{c.kind, c.key}));
}

// scid or catId counts as a key only when it is not the first parameter after '?'. In that case
// the kind is still reported, but the key is empty. The key is trimmed, so "scid= 56 " gives "56".
// A category-N.htm path gives catIdKey N and wins over a scid. A searcy_type address gives the
// whole address, trimmed.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ListAddressTest,
    ::testing::Values(
        ListAddressCase{"scid_key", "http://s.test/search.htm?search=y&scid=55&x=1", Kind::scidKey,
                        "55"},
        ListAddressCase{"scid_key_trimmed", "http://s.test/search.htm?a=1&scid= 56 &",
                        Kind::scidKey, "56"},
        ListAddressCase{"scid_first_after_question_mark", "http://s.test/search.htm?scid=55&x=1",
                        Kind::scidKey, ""},
        ListAddressCase{"catid_key", "http://s.test/search.htm?search=y&catId=77&x", Kind::catIdKey,
                        "77"},
        ListAddressCase{"catid_only_after_question_mark", "http://s.test/search.htm?catId=77&x=1",
                        Kind::catIdKey, ""},
        ListAddressCase{"catid_presence_is_case_sensitive",
                        "http://s.test/search.htm?a=1&CATID=77&", Kind::none, ""},
        ListAddressCase{"category_page", "http://s.test/category-123.htm", Kind::catIdKey, "123"},
        ListAddressCase{"scid_and_category_end_as_category",
                        "http://s.test/category-123.htm?a=1&scid=9&", Kind::catIdKey, "123"},
        ListAddressCase{"search_address_whole_trimmed",
                        " http://s.test/search.htm?searcy_type=item&q=x ", Kind::searchAddress,
                        "http://s.test/search.htm?searcy_type=item&q=x"},
        ListAddressCase{"no_key", "http://s.test/index.htm", Kind::none, ""}),
    testing_support::CaseName());

// One intake over fixture pages: what it logged, fetched and added.
struct IntakeCase {
  // Each case sets a mode and an address, serves pages, and lists the outcome and the messages,
  // fetches and rows expected.
  std::string label;
  CollectMode mode;
  std::string address;
  std::vector<std::pair<std::string, std::string>> pages;  // address, UTF-8 body
  // Only the first entries of messages and fetched are checked against the test's observations, so
  // a case lists just the prefix it cares about.
  IntakeOutcome outcome;
  std::vector<std::string> messages;  // the intake's own log messages, UTF-8
  std::vector<std::string> fetched;   // the first address fetched, if any
  // Rows hold the title in GBK, the price, the address as typed and the item id.
  std::vector<ItemListRow> rows;
};

class AddressIntakeTest : public ::testing::TestWithParam<IntakeCase> {};

TEST_P(AddressIntakeTest, LogsFetchesAndAddsAsSpecified) {
  const IntakeCase& c = GetParam();
  CollectHarness h;
  // Fixtures are written in UTF-8 and served as GBK, because the intake works in GBK.
  for (const auto& [address, body] : c.pages) h.pages.set(address, gbk(body));
  EXPECT_EQ(h.run(c.mode, gbk(c.address)), c.outcome);
  std::vector<std::string> messages = h.messages();
  // Readers log after the intake; only the intake's lines are compared here.
  if (messages.size() > c.messages.size()) messages.resize(c.messages.size());
  EXPECT_EQ(messages, c.messages);
  std::vector<std::string> fetched;
  // Requested addresses are GBK, so they are converted back before being compared with the UTF-8
  // expectations.
  for (const std::string& address : h.pages.requested()) fetched.push_back(gbkToUtf8(address));
  if (fetched.size() > c.fetched.size()) fetched.resize(c.fetched.size());
  EXPECT_EQ(fetched, c.fetched);
  // Rows are compared only when readers did not start. For readersStarted cases the expected rows
  // stay empty and are not checked.
  if (c.outcome != IntakeOutcome::readersStarted) {
    EXPECT_EQ(h.list.rows(), c.rows);
  }
}

// An item page gives a title and an itemId. kMarketItemPage shows the "-淘宝网" suffix being cut and
// &amp; being decoded. Its price comes from tb-rmb-num with spaces trimmed. kMallItemPage shows
// the "-tmall.com天猫" suffix being cut and a tm-price range being kept whole.
const std::string kItemPage =
    "<html><head><title>儿童雨靴</title></head><script>var g={itemId:\"4521\",x:1}</script>";
const std::string kMarketItemPage =
    "<title>雨靴 第3款 &amp; 雨伞-淘宝网</title><script>itemId:\"31\",</script>"
    "<div class=\"tb-price\">价格：<em class=\"tb-rmb\">&yen;</em>"
    "<em class=\"tb-rmb-num\"> 59.00 </em></div>";
const std::string kMallItemPage =
    "<title>真皮钱包 -tmall.com天猫</title>itemId:\"32\","
    "<span class=\"tm-price\">128.00 - 168.00</span>";
// The item count comes from the span after 共搜索到, trimmed. The page count comes from the number
// after the slash in page-info.
const std::string kShopPage =
    "<p>共搜索到<span> 25 </span>个符合条件的商品。</p><span class=\"page-info\">1/3</span>";
// Each intake message begins with two spaces.
const std::string kRefusedItem = "  地址输入不正确，未识别到宝贝！";
const std::string kRefusedShop = "  店铺地址输入不正确，未识别到宝贝！";
const std::string kNoPages = "  该分类未识别到宝贝！";

// The single-item address is fetched as typed, with leading spaces and even a leftover prompt. A
// title that is only the site suffix is kept, trimmed, as " -淘宝网" becomes "-淘宝网". A missing title,
// a missing or blank itemId, or an empty body from an unreachable page each refuse with the same
// message and add no row.
INSTANTIATE_TEST_SUITE_P(
    SingleItem, AddressIntakeTest,
    ::testing::Values(
        IntakeCase{"item_row_keeps_address_as_typed",
                   CollectMode::singleItem,
                   " http://item.test/item.htm?id=4521",
                   {{" http://item.test/item.htm?id=4521", kItemPage}},
                   IntakeOutcome::itemAdded,
                   {"  已添加到列表：儿童雨靴"},
                   {" http://item.test/item.htm?id=4521"},
                   {{gbk("儿童雨靴"), "", " http://item.test/item.htm?id=4521", "4521"}}},
        IntakeCase{"title_in_capitals",
                   CollectMode::singleItem,
                   "http://item.test/a",
                   {{"http://item.test/a", "<TITLE>Boots</TITLE>itemId:\"7\","}},
                   IntakeOutcome::itemAdded,
                   {"  已添加到列表：Boots"},
                   {"http://item.test/a"},
                   {{"Boots", "", "http://item.test/a", "7"}}},
        // The row a result page would give: no site suffix, the price.
        IntakeCase{"marketplace_page_as_a_list_row",
                   CollectMode::singleItem,
                   "http://item.test/item.htm?id=31",
                   {{"http://item.test/item.htm?id=31", kMarketItemPage}},
                   IntakeOutcome::itemAdded,
                   {"  已添加到列表：雨靴 第3款 & 雨伞"},
                   {"http://item.test/item.htm?id=31"},
                   {{gbk("雨靴 第3款 & 雨伞"), "59.00", "http://item.test/item.htm?id=31", "31"}}},
        IntakeCase{
            "mall_page_as_a_list_row",
            CollectMode::singleItem,
            "http://detail.test/item.htm?id=32",
            {{"http://detail.test/item.htm?id=32", kMallItemPage}},
            IntakeOutcome::itemAdded,
            {"  已添加到列表：真皮钱包"},
            {"http://detail.test/item.htm?id=32"},
            {{gbk("真皮钱包"), "128.00 - 168.00", "http://detail.test/item.htm?id=32", "32"}}},
        IntakeCase{"title_of_only_the_suffix_is_kept",
                   CollectMode::singleItem,
                   "http://item.test/f",
                   {{"http://item.test/f", "<title> -淘宝网</title>itemId:\"9\","}},
                   IntakeOutcome::itemAdded,
                   {"  已添加到列表：-淘宝网"},
                   {"http://item.test/f"},
                   {{gbk("-淘宝网"), "", "http://item.test/f", "9"}}},
        IntakeCase{"no_item_id",
                   CollectMode::singleItem,
                   "http://item.test/b",
                   {{"http://item.test/b", "<title>Boots</title>"}},
                   IntakeOutcome::refused,
                   {kRefusedItem},
                   {"http://item.test/b"},
                   {}},
        IntakeCase{"blank_item_id",
                   CollectMode::singleItem,
                   "http://item.test/c",
                   {{"http://item.test/c", "<title>Boots</title>itemId:\"  \","}},
                   IntakeOutcome::refused,
                   {kRefusedItem},
                   {"http://item.test/c"},
                   {}},
        IntakeCase{"no_title",
                   CollectMode::singleItem,
                   "http://item.test/d",
                   {{"http://item.test/d", "itemId:\"9\","}},
                   IntakeOutcome::refused,
                   {kRefusedItem},
                   {"http://item.test/d"},
                   {}},
        IntakeCase{"unreachable_item",
                   CollectMode::singleItem,
                   "http://down.test/e",
                   {},
                   IntakeOutcome::refused,
                   {kRefusedItem},
                   {"http://down.test/e"},
                   {}},
        IntakeCase{"prompt_left_in_box_is_fetched",
                   CollectMode::singleItem,
                   "请输入宝贝地址",
                   {},
                   IntakeOutcome::refused,
                   {kRefusedItem},
                   {"请输入宝贝地址"},
                   {}}),
    testing_support::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Shop, AddressIntakeTest,
    ::testing::Values(
        IntakeCase{
            "page_info_form",
            CollectMode::shop,
            "http://shop1.test/index.htm?x",
            {{"http://shop1.test/search.htm?search=y", kShopPage}},
            IntakeOutcome::readersStarted,
            {"  共搜索到：25 个商品", "  宝贝页码从第 1 页到第  3  页下载，总页码数是 3 页！"},
            {"http://shop1.test/search.htm?search=y"},
            {}},
        IntakeCase{
            "ui_page_length_form",
            CollectMode::shop,
            "http://shop2.test/",
            {{"http://shop2.test/search.htm?search=y", "<b class=\"ui-page-s-len\">1/12</b>"}},
            IntakeOutcome::readersStarted,
            {"  共搜索到： 个商品", "  宝贝页码从第 1 页到第  12  页下载，总页码数是 12 页！"},
            {"http://shop2.test/search.htm?search=y"},
            {}},
        IntakeCase{"no_page_info",
                   CollectMode::shop,
                   "http://shop3.test/",
                   {{"http://shop3.test/search.htm?search=y",
                     "<p>共搜索到<span>0</span>个符合条件的商品。</p>"}},
                   IntakeOutcome::noPages,
                   {"  共搜索到：0 个商品", kNoPages},
                   {"http://shop3.test/search.htm?search=y"},
                   {}},
        IntakeCase{
            "page_info_without_slash",
            CollectMode::shop,
            "http://shop3.test/",
            {{"http://shop3.test/search.htm?search=y", "<span class=\"page-info\">7</span>"}},
            IntakeOutcome::noPages,
            {"  共搜索到： 个商品", kNoPages},
            {"http://shop3.test/search.htm?search=y"},
            {}},
        IntakeCase{
            "zero_pages",
            CollectMode::shop,
            "http://shop3.test/",
            {{"http://shop3.test/search.htm?search=y", "<span class=\"page-info\">1/0</span>"}},
            IntakeOutcome::noPages,
            {"  共搜索到： 个商品", kNoPages},
            {"http://shop3.test/search.htm?search=y"},
            {}},
        IntakeCase{"item_host_refused",
                   CollectMode::shop,
                   "http://item.test/item.htm?id=1",
                   {},
                   IntakeOutcome::refused,
                   {kRefusedShop},
                   {},
                   {}},
        IntakeCase{"mall_host_refused",
                   CollectMode::shop,
                   "http://detail.test/item.htm?id=1",
                   {},
                   IntakeOutcome::refused,
                   {kRefusedShop},
                   {},
                   {}},
        IntakeCase{
            "https_shop_keeps_its_scheme",
            CollectMode::shop,
            "HTTPS://shop1.test/index.htm?from=http://elsewhere.test/",
            {{"https://shop1.test/search.htm?search=y", kShopPage}},
            IntakeOutcome::readersStarted,
            {"  共搜索到：25 个商品", "  宝贝页码从第 1 页到第  3  页下载，总页码数是 3 页！"},
            {"https://shop1.test/search.htm?search=y"},
            {}},
        IntakeCase{"https_item_host_refused",
                   CollectMode::shop,
                   "https://item.test/item.htm?id=1",
                   {},
                   IntakeOutcome::refused,
                   {kRefusedShop},
                   {},
                   {}},
        IntakeCase{"no_scheme_refused",
                   CollectMode::shop,
                   "shop1.test/index.htm",
                   {},
                   IntakeOutcome::refused,
                   {kRefusedShop},
                   {},
                   {}},
        IntakeCase{"no_slash_after_host_refused",
                   CollectMode::shop,
                   "http://shop1.test",
                   {},
                   IntakeOutcome::refused,
                   {kRefusedShop},
                   {},
                   {}},
        IntakeCase{"prompt_has_no_host",
                   CollectMode::shop,
                   "请输入店铺地址",
                   {},
                   IntakeOutcome::refused,
                   {kRefusedShop},
                   {},
                   {}},
        IntakeCase{"unreachable_shop_goes_on",
                   CollectMode::shop,
                   "http://down.test/",
                   {},
                   IntakeOutcome::noPages,
                   {kRefusedShop, "  共搜索到： 个商品", kNoPages},
                   {"http://down.test/search.htm?search=y"},
                   {}}),
    testing_support::CaseName());

// A list address with a key is fetched unchanged. One refused by classifyListAddress is not
// fetched. An unreachable category logs the shop refusal with a trailing "1" before going on.
INSTANTIATE_TEST_SUITE_P(
    List, AddressIntakeTest,
    ::testing::Values(IntakeCase{"scid_address_fetched_as_typed",
                                 CollectMode::list,
                                 "http://shop1.test/search.htm?search=y&scid=55&v=1",
                                 {{"http://shop1.test/search.htm?search=y&scid=55&v=1", kShopPage}},
                                 IntakeOutcome::readersStarted,
                                 {"  共搜索到：25 个商品",
                                  "  宝贝页码从第 1 页到第  3  页下载，总页码数是 3 页！"},
                                 {"http://shop1.test/search.htm?search=y&scid=55&v=1"},
                                 {}},
                      IntakeCase{"catid_first_after_question_mark_refused",
                                 CollectMode::list,
                                 "http://shop1.test/search.htm?catId=5&x=1",
                                 {},
                                 IntakeOutcome::refused,
                                 {"  分类地址输入不正确，未识别到宝贝！"},
                                 {},
                                 {}},
                      IntakeCase{"prompt_has_no_key",
                                 CollectMode::list,
                                 "请输入列表地址",
                                 {},
                                 IntakeOutcome::refused,
                                 {"  分类地址输入不正确，未识别到宝贝！"},
                                 {},
                                 {}},
                      IntakeCase{"unreachable_category_goes_on",
                                 CollectMode::list,
                                 "http://down.test/category-8.htm",
                                 {},
                                 IntakeOutcome::noPages,
                                 {"  店铺地址输入不正确，未识别到宝贝！1", "  共搜索到： 个商品",
                                  kNoPages},
                                 {"http://down.test/category-8.htm"},
                                 {}}),
    testing_support::CaseName());

// The shop's name reaches the front end once its readers start, for the
// package's name; a page without a title, or without pages, names nothing.
TEST(AddressIntakeListNameTest, TheFirstPageTitleNamesTheShop) {
  // For shop1, " 雨具&amp;小店 - 淘宝网" becomes "雨具&小店" after trimming, decoding and cutting " - 淘宝网".
  // shop2 has pages but no title, and shop3 has a title but no pages, so neither adds a name.
  CollectHarness h;
  h.pages.set("http://shop1.test/search.htm?search=y",
              gbk("<title> 雨具&amp;小店 - 淘宝网</title>" + kShopPage));
  h.pages.set("http://shop2.test/search.htm?search=y", gbk(kShopPage));
  h.pages.set("http://shop3.test/search.htm?search=y", gbk("<title>空店 - 淘宝网</title>"));
  EXPECT_EQ(h.run(CollectMode::shop, "http://shop1.test/"), IntakeOutcome::readersStarted);
  EXPECT_EQ(h.run(CollectMode::shop, "http://shop2.test/"), IntakeOutcome::readersStarted);
  EXPECT_EQ(h.run(CollectMode::shop, "http://shop3.test/"), IntakeOutcome::noPages);
  EXPECT_EQ(h.frontEnd.listNames, std::vector<std::string>{"雨具&小店"});
}

// Neither case fetches, logs, or toggles the add button.
TEST(AddressIntakeIgnoreTest, NoModeOrBlankBoxDoesNothing) {
  CollectHarness h;
  EXPECT_EQ(h.run(CollectMode::none, "http://shop1.test/"), IntakeOutcome::ignored);
  EXPECT_EQ(h.run(CollectMode::shop, "  \xA1\xA1 "),
            IntakeOutcome::ignored);  // spaces and a full-width space
  EXPECT_TRUE(h.pages.requested().empty());
  EXPECT_TRUE(h.log.lines().empty());
  EXPECT_TRUE(h.frontEnd.buttonStates.empty());
}

// The address has no page, so the intake is refused. The button is still disabled for the fetch
// and re-enabled afterwards.
TEST(AddressIntakeButtonTest, DisabledWhileTheFirstFetchRunsThenEnabled) {
  CollectHarness h;
  h.run(CollectMode::singleItem, "http://item.test/x");
  EXPECT_EQ(h.frontEnd.buttonStates, (std::vector<bool>{false, true}));
}

// The fetch blocks on the condition variable until release is set. This keeps the first intake
// mid-fetch while the second click arrives.
TEST(AddressIntakeButtonTest, SecondClickWhileTheFirstFetchRunsIsBusy) {
  ItemList list;
  OperationLog log;
  testing_support::RecordingFrontEnd frontEnd;
  std::mutex mutex;
  std::condition_variable changed;
  bool fetching = false;
  bool release = false;
  PageFetch fetch = [&](const std::string&, std::stop_token) {
    std::unique_lock lock(mutex);
    fetching = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return std::string("<title>T</title>itemId:\"5\",");
  };
  AddressIntake intake(list, log, frontEnd, CollectHarness::testHosts(), fetch);
  intake.setCollectMode(CollectMode::singleItem);
  intake.addToList("http://item.test/5");
  {
    std::unique_lock lock(mutex);
    // Waiting until the fetch has begun makes sure the second click meets a running intake, not an
    // idle one.
    changed.wait(lock, [&] { return fetching; });
  }
  IntakeOutcome second = IntakeOutcome::stopped;
  // Busy is reported through the callback before addToList returns, so second can be checked at
  // once.
  intake.addToList("http://item.test/5", [&second](IntakeOutcome o) { second = o; });
  EXPECT_EQ(second, IntakeOutcome::busy);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  intake.waitUntilIdle();
  // Only the first click added a row and toggled the button.
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(frontEnd.buttonStates, (std::vector<bool>{false, true}));
}

// The address box writes the mode's prompt into an empty box on losing focus, but only once a mode
// is set. Changing mode replaces the text with the new prompt and also sets the intake's mode.
// Setting the same mode again leaves the text alone. A press clears any of the three prompts,
// whatever the current mode, but never a typed address.
TEST(AddressBoxTest, PromptsFollowTheMode) {
  CollectHarness h;
  testing_support::TextAddressBox box;
  AddressBox addressBox(box, h.intake);
  box.setText("typed");
  addressBox.lostFocus();
  EXPECT_EQ(box.text(), "typed");
  box.setText("");
  addressBox.lostFocus();  // no mode yet: no prompt
  EXPECT_EQ(box.text(), "");

  addressBox.setCollectMode(CollectMode::list);
  EXPECT_EQ(gbkToUtf8(box.text()), "请输入列表地址");
  EXPECT_EQ(h.intake.collectMode(), CollectMode::list);
  box.setText("http://s.test/category-1.htm");
  addressBox.setCollectMode(CollectMode::list);  // same mode: the box stays
  EXPECT_EQ(box.text(), "http://s.test/category-1.htm");
  addressBox.setCollectMode(CollectMode::shop);
  EXPECT_EQ(gbkToUtf8(box.text()), "请输入店铺地址");

  addressBox.pressed();  // a prompt is removed on click
  EXPECT_EQ(box.text(), "");
  addressBox.lostFocus();
  EXPECT_EQ(gbkToUtf8(box.text()), "请输入店铺地址");
  addressBox.setCollectMode(CollectMode::singleItem);
  box.setText(gbk("请输入列表地址"));  // any of the three prompts
  addressBox.pressed();
  EXPECT_EQ(box.text(), "");
  box.setText("http://x.test/");
  addressBox.pressed();
  EXPECT_EQ(box.text(), "http://x.test/");
}

// "添加到列表" hands the box text as typed, spaces included, to the intake.
TEST(AddressBoxTest, AddToListTakesTheBoxTextAsTyped) {
  // The page is stored under the padded address. It is found only if the text reaches the fetch
  // untrimmed, and the row keeps those spaces.
  CollectHarness h;
  testing_support::TextAddressBox box;
  AddressBox addressBox(box, h.intake);
  addressBox.setCollectMode(CollectMode::singleItem);
  box.setText(" http://item.test/7 ");
  h.pages.set(" http://item.test/7 ", "<title>T</title>itemId:\"7\",");
  IntakeOutcome outcome = IntakeOutcome::stopped;
  addressBox.addToList([&outcome](IntakeOutcome o) { outcome = o; });
  h.intake.waitUntilIdle();
  EXPECT_EQ(outcome, IntakeOutcome::itemAdded);
  ASSERT_EQ(h.list.size(), 1u);
  EXPECT_EQ(h.list.rows()[0].address, " http://item.test/7 ");
}

}  // namespace
}  // namespace tessaly
