/*
 * Checks that collecting item lists against an in-process sandbox marketplace yields exactly the
 * catalogue's items, both by driving an AddressIntake directly and by running the collect command
 * line. The suite starts one SandboxServer, writes a home folder whose host settings point at it,
 * and loads those settings once into s_hosts; each test then clears the server's recorded requests
 * so request counts start from zero. Catalogue items and collected rows are both turned into
 * "name|price|address|id" text and compared as multisets, so order does not matter but duplicates
 * do. Parameterized suites cover every shop layout, the list address kinds and injected
 * result-page faults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/collect_command.h"
#include "cli/command_line.h"
#include "collect/address_intake.h"
#include "collect/list_file.h"
#include "collect/page_fetch.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "sandbox/sandbox_text.h"
#include "settings/host_config.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// Collection against the in-process sandbox marketplace, through the real
// web client.
// tessaly-cli collect ARGS, in this process.
int collectCommand(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  // Puts the subcommand word in front of the caller's options; args is taken by value, so the
  // caller's vector is left as it was.
  args.insert(args.begin(), "collect");
  return runCommandLine(args, "/nonexistent/tessaly-cli", out, err);
}

class CollectSandboxTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite; every test shares this server, home folder and host settings.
  static void SetUpTestSuite() {
    s_server = std::make_unique<SandboxServer>();
    ASSERT_TRUE(s_server->start()) << s_server->errorText();
    // The folder's name carries the server's port, so suites on different ports get different
    // homes.
    s_home = std::filesystem::temp_directory_path() /
             ("tessaly-collect-e2e-" + std::to_string(s_server->port()));
    std::filesystem::create_directories(s_home);
    ASSERT_TRUE(s_server->writeHome(s_home));
    // Loaded after writeHome, so s_hosts names the sandbox's item and mall hosts that expectedRows
    // and the single-item tests build addresses from.
    s_hosts = loadHostConfig(s_home);
  }
  static void TearDownTestSuite() {
    // The server is destroyed before its home folder is removed.
    s_server.reset();
    std::filesystem::remove_all(s_home);
  }
  void SetUp() override {
    ASSERT_TRUE(s_server);
    // Without this, requestsTo and the empty-requests checks would also count earlier tests'
    // requests.
    s_server->clearRequests();
  }

  // Ignores every callback; the tests read results only from m_list and m_log.
  class FrontEnd : public CollectFrontEnd {
   public:
    void setAddButtonEnabled(bool) override {}
    void setItemCount(std::size_t) override {}
    void showProgress(const CollectProgress&) override {}
    void showMessage(const std::string&, const std::string&) override {}
  };

  // A fresh intake each call, but over the fixture's m_list and m_log, so a test's successive
  // calls add to the same list and log. outcome stays stopped if the callback never runs, and
  // waitUntilIdle is called before it is returned.
  IntakeOutcome collect(CollectMode mode, const std::string& address) {
    AddressIntake intake(m_list, m_log, m_frontEnd, s_hosts, webPageFetch());
    intake.setCollectMode(mode);
    IntakeOutcome outcome = IntakeOutcome::stopped;
    intake.addToList(address, [&outcome](IntakeOutcome o) { outcome = o; });
    intake.waitUntilIdle();
    return outcome;
  }

  static std::string shop(int number) {
    return s_server->hostName("shop" + std::to_string(number));
  }

  static std::string withPort(std::string text) {
    const std::string placeholder = "{{PORT}}";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at)) {
      text.replace(at, placeholder.size(), std::to_string(s_server->port()));
    }
    return text;
  }

  // The rows the list should hold for these catalogue items, in any order.
  static std::multiset<std::string> expectedRows(const std::vector<const CatalogueItem*>& items) {
    // Every expected address is on s_hosts.item, whatever shop the item belongs to; the field
    // order matches collectedRows so the two multisets can be compared.
    std::multiset<std::string> rows;
    for (const CatalogueItem* item : items) {
      rows.insert(item->title + "|" + item->price + "|http://" + s_hosts.item +
                  "/item.htm?id=" + item->numIid + "|" + item->numIid);
    }
    return rows;
  }

  std::multiset<std::string> collectedRows() const {
    std::multiset<std::string> rows;
    for (const ItemListRow& row : m_list.rows())
      rows.insert(row.name + "|" + row.price + "|" + row.address + "|" + row.id);
    return rows;
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    // Log lines are kept in GBK; they are converted so tests can search them with UTF-8 literals.
    for (const std::string& line : m_log.lines()) result.push_back(gbkToUtf8(line));
    return result;
  }

  // True when any line holds the text anywhere in it, not only when a line equals it.
  bool logged(const std::string& utf8) const {
    const std::vector<std::string> all = messages();
    return std::any_of(all.begin(), all.end(), [&](const std::string& line) {
      return line.find(utf8) != std::string::npos;
    });
  }

  std::size_t requestsTo(const std::string& host) const {
    std::size_t count = 0;
    for (const RecordedRequest& request : s_server->requests())
      count += request.host == host ? 1 : 0;
    return count;
  }

  // A category of 0 means every item of the shop.
  static std::vector<const CatalogueItem*> itemsOf(int shopNumber, int category = 0) {
    std::vector<const CatalogueItem*> items;
    for (const CatalogueItem* item : s_server->catalogue().itemsOfShop(shopNumber)) {
      if (category == 0 || item->category == category) items.push_back(item);
    }
    return items;
  }

  // Rounds up: 40 items at 12 per page give (40 + 11) / 12 = 4 pages.
  static int pagesOf(int shopNumber, std::size_t items) {
    const int size = s_server->catalogue().findShop(shopNumber)->pageSize;
    return static_cast<int>((items + static_cast<std::size_t>(size) - 1) /
                            static_cast<std::size_t>(size));
  }

  static inline std::unique_ptr<SandboxServer> s_server;
  static inline std::filesystem::path s_home;
  static inline HostConfig s_hosts;

  // Fresh for each test, unlike the static server, home and host settings.
  ItemList m_list;
  OperationLog m_log;
  FrontEnd m_frontEnd;
};

// The parameter is a shop number, 1 to 5, one per page layout.
class CollectShopTest : public CollectSandboxTest, public ::testing::WithParamInterface<int> {};

TEST_P(CollectShopTest, ShopModeGivesExactlyTheShopsItems) {
  const int number = GetParam();
  const std::vector<const CatalogueItem*> items = itemsOf(number);
  ASSERT_FALSE(items.empty());
  ASSERT_EQ(collect(CollectMode::shop, "http://" + shop(number) + "/index.htm"),
            IntakeOutcome::readersStarted);
  EXPECT_EQ(collectedRows(), expectedRows(items));
  // The log line names the same count twice, as the last page and as the total.
  const std::string pages = std::to_string(pagesOf(number, items.size()));
  EXPECT_TRUE(
      logged("  宝贝页码从第 1 页到第  " + pages + "  页下载，总页码数是 " + pages + " 页！"));
  EXPECT_TRUE(logged("  共搜索到：" + std::to_string(items.size()) + " 个商品"));
  // The first page, then every result page once.
  EXPECT_EQ(requestsTo(shop(number)), 1u + static_cast<std::size_t>(pagesOf(number, items.size())));
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, CollectShopTest, ::testing::Values(1, 2, 3, 4, 5));

struct ListCase {
  std::string label;
  std::string path;  // after the shop's host; CAT stands for a category id
  // When true, the address is expected to list the whole shop, not only the category.
  bool wholeShop;
};

class CollectListTest : public CollectSandboxTest,
                        public ::testing::WithParamInterface<ListCase> {};

TEST_P(CollectListTest, ListModeReadsTheCategory) {
  const ListCase& c = GetParam();
  const int number = 2;
  // The second category's id is what replaces CAT in the path.
  const int category = s_server->catalogue().findShop(number)->categories[1].id;
  std::string path = c.path;
  // Only the first CAT is replaced; each case holds at most one.
  if (const std::size_t at = path.find("CAT"); at != std::string::npos)
    path.replace(at, 3, std::to_string(category));
  ASSERT_EQ(collect(CollectMode::list, "http://" + shop(number) + path),
            IntakeOutcome::readersStarted);
  EXPECT_EQ(collectedRows(), expectedRows(itemsOf(number, c.wholeShop ? 0 : category)));
}

INSTANTIATE_TEST_SUITE_P(
    AddressKinds, CollectListTest,
    ::testing::Values(ListCase{"scid", "/search.htm?search=y&scid=CAT&orderType=hotsell", false},
                      ListCase{"catid", "/search.htm?search=y&catId=CAT&viewType=grid", false},
                      ListCase{"category_page", "/category-CAT.htm", false},
                      ListCase{"search_address",
                               "/search.htm?searcy_type=item&keyword=&pageNum=", true}),
    testing_support::CaseName());

// A single item's row is the row the shop's result pages give it, on the
// marketplace's item host and on the mall's.
TEST_F(CollectSandboxTest, SingleItemModeAddsTheRowAListWouldHold) {
  const auto& items = s_server->catalogue().items;
  // A mall item is taken from the whole catalogue, since the loop checks one address on the item
  // host and one on the mall host.
  const auto mall = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.mall; });
  ASSERT_NE(mall, items.end());
  for (const CatalogueItem* item : {itemsOf(1).front(), &*mall}) {
    const std::string address =
        "http://" + (item->mall ? s_hosts.mall : s_hosts.item) + "/item.htm?id=" + item->numIid;
    ASSERT_EQ(collect(CollectMode::singleItem, address), IntakeOutcome::itemAdded) << address;
    // The last row is the one this call added.
    const ItemListRow row = *m_list.row(m_list.size() - 1);
    EXPECT_EQ(row.name + "|" + row.price + "|" + row.id,
              item->title + "|" + item->price + "|" + item->numIid);
    // The row keeps the address exactly as it was given.
    EXPECT_EQ(row.address, address);
    EXPECT_TRUE(logged("  已添加到列表：" + gbkToUtf8(item->title) + "\r\n"));
  }
  // Each of the two calls added exactly one row.
  EXPECT_EQ(m_list.size(), 2u);
}

TEST_F(CollectSandboxTest, ItemAddressIsRefusedInShopMode) {
  const std::string address =
      "http://" + s_hosts.item + "/item.htm?id=" + itemsOf(1).front()->numIid;
  EXPECT_EQ(collect(CollectMode::shop, address), IntakeOutcome::refused);
  // A single log line and no recorded request show that the address is refused before anything is
  // fetched.
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_TRUE(logged("  店铺地址输入不正确，未识别到宝贝！\r\n"));
  EXPECT_TRUE(s_server->requests().empty());
  // An item address on the mall host is refused too.
  EXPECT_EQ(collect(CollectMode::shop, "http://" + s_hosts.mall + "/item.htm?id=1"),
            IntakeOutcome::refused);
}

TEST_F(CollectSandboxTest, UnreachableShopIsReported) {
  // Port 1 on loopback: nothing listens there.
  EXPECT_EQ(collect(CollectMode::shop, "http://127.0.0.1:1/"), IntakeOutcome::noPages);
  const std::vector<std::string> all = messages();
  // Exactly four lines; the third is not checked.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_NE(all[0].find("  第一页没有读到：无法连接服务器。"), std::string::npos);
  EXPECT_NE(all[1].find("  店铺地址输入不正确，未识别到宝贝！\r\n"), std::string::npos);
  EXPECT_NE(all[3].find("  该分类未识别到宝贝！\r\n"), std::string::npos);
  EXPECT_EQ(m_list.size(), 0u);
}

TEST_F(CollectSandboxTest, PagesNoMarkerRecognisesAddNothing) {
  // A shop's home page is no item page, and an error page holds no page count.
  EXPECT_EQ(collect(CollectMode::singleItem, "http://" + shop(3) + "/index.htm"),
            IntakeOutcome::refused);
  EXPECT_TRUE(logged("  地址输入不正确，未识别到宝贝！\r\n"));
  // The scid parameter makes this a category address, and the sandbox's fault path answers it with
  // status 500, so no page count is found.
  EXPECT_EQ(collect(CollectMode::list, "http://" + shop(3) + "/fault/status/500?a=1&scid=7&"),
            IntakeOutcome::noPages);
  EXPECT_TRUE(logged("  该分类未识别到宝贝！\r\n"));
  EXPECT_EQ(m_list.size(), 0u);
}

TEST_F(CollectSandboxTest, CommandLineWritesTheListFile) {
  const std::filesystem::path file = s_home / "shop4.txt";
  std::ostringstream out;
  std::ostringstream err;
  const int code = collectCommand({"--shop", "http://" + shop(4) + "/", "-o", file.string(),
                                   "--home", s_home.string(), "--verbose"},
                                  out, err);
  ASSERT_EQ(code, kCollectSucceeded) << err.str();
  const Result<ListFileRows> written = importListFile(file);
  ASSERT_TRUE(written.ok());
  std::multiset<std::string> rows;
  for (const ItemListRow& row : written->rows)
    rows.insert(row.name + "|" + row.price + "|" + row.address + "|" + row.id);
  EXPECT_EQ(rows, expectedRows(itemsOf(4)));
  EXPECT_NE(out.str().find("宝贝下载完成"), std::string::npos);  // log lines in UTF-8
  // Log lines end in "\r\n" in the log, but the command writes them to stdout without the carriage
  // return.
  EXPECT_EQ(out.str().find('\r'), std::string::npos);
  EXPECT_NE(err.str().find("pages, "), std::string::npos);  // progress

  // --append keeps what the file held.
  std::ostringstream out2;
  // err is reused without clearing; only the exit code and the row count are checked here.
  ASSERT_EQ(collectCommand({"--item",
                            withPort("http://item.localhost:{{PORT}}/item.htm?id=") +
                                itemsOf(1).front()->numIid,
                            "-o", file.string(), "--append", "--home", s_home.string()},
                           out2, err),
            kCollectSucceeded);
  // The appended run kept every earlier row and added the one item.
  EXPECT_EQ(importListFile(file)->rows.size(), written->rows.size() + 1);
}

TEST_F(CollectSandboxTest, CommandLineTellsNothingRecognisedFromFailure) {
  const std::filesystem::path file = s_home / "none.txt";
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(collectCommand({"--shop", "http://" + s_hosts.item + "/item.htm?id=1", "-o",
                            file.string(), "--home", s_home.string(), "--verbose"},
                           out, err),
            kCollectNothingFound);
  // When nothing is recognised, no list file is created.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(out.str().find("店铺地址输入不正确"), std::string::npos);
  // A missing option value, two modes at once and an unknown option all end in kCollectFailed.
  EXPECT_EQ(collectCommand({"--shop"}, out, err), kCollectFailed);
  EXPECT_EQ(collectCommand({"--item", "a", "--shop", "b"}, out, err), kCollectFailed);
  EXPECT_EQ(collectCommand({"--bogus"}, out, err), kCollectFailed);
}

struct PageFaultCase {
  std::string label;
  int page;  // of shop 1's four result pages
  ResultPageFault fault;
  // The exit code the command must return with this fault in place.
  int exitCode;
  std::vector<int> pagesListed;  // whose items the list holds, each once
  std::string logLine;           // a line the log must hold (UTF-8)
  std::string errText;           // what the command must say on stderr; empty: nothing
};

class CollectPageFaultTest : public CollectSandboxTest,
                             public ::testing::WithParamInterface<PageFaultCase> {
 protected:
  // The faults live on the shared server, so they are cleared here to keep later tests' pages
  // normal.
  void TearDown() override { s_server->clearResultPageFaults(); }
};

TEST_P(CollectPageFaultTest, EveryItemOfEveryPageThatAnswersIsListedOnce) {
  const PageFaultCase& c = GetParam();
  s_server->setResultPageFault(1, c.page, c.fault);
  const std::filesystem::path file = s_home / ("faulty-" + c.label + ".txt");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(collectCommand({"--shop", "http://" + shop(1) + "/", "-o", file.string(), "--home",
                            s_home.string(), "--verbose"},
                           out, err),
            c.exitCode)
      << err.str();
  const std::vector<const CatalogueItem*> items = itemsOf(1);
  std::set<std::string> expected;
  // Assumes 12 items per page: page 2 stands for items 12 to 23 of the shop.
  for (int page : c.pagesListed) {
    for (std::size_t i = static_cast<std::size_t>(page - 1) * 12;
         i < items.size() && i < static_cast<std::size_t>(page) * 12; ++i) {
      expected.insert(items[i]->numIid);
    }
  }
  const Result<ListFileRows> written = importListFile(file);
  ASSERT_TRUE(written.ok());
  // No line of the written file was rejected on import.
  EXPECT_TRUE(written->refused.empty());
  std::multiset<std::string> ids;
  for (const ItemListRow& row : written->rows) ids.insert(row.id);
  // expected is a set, so an id listed twice in the file makes the multisets differ.
  EXPECT_EQ(ids, std::multiset<std::string>(expected.begin(), expected.end()));
  EXPECT_NE(out.str().find(c.logLine), std::string::npos) << out.str();
  // No log line may claim that pages were read in sequence.
  EXPECT_EQ(out.str().find("连续"), std::string::npos) << out.str();
  if (c.errText.empty()) {
    EXPECT_EQ(err.str().find("could not be read"), std::string::npos) << err.str();
  } else {
    EXPECT_NE(err.str().find(c.errText), std::string::npos) << err.str();
  }
}

// With page 2 always failing, 40 − 12 = 28 items are listed. A failure that happens once is
// retried, so all 40 are listed. A page in no known layout is missed like a failing one. A page
// repeating the one before gives only duplicates, which are left out, so its own 12 items are
// missing. Names holding the separator still give every item.
INSTANTIATE_TEST_SUITE_P(
    Faults, CollectPageFaultTest,
    ::testing::Values(PageFaultCase{"fails_always",
                                    2,
                                    ResultPageFault::failAlways,
                                    kCollectPagesMissed,
                                    {1, 3, 4},
                                    "第 2 页没有读到，宝贝没有下载完整 【共提取了：  28  个宝贝】",
                                    "result pages 2 could not be read"},
                      PageFaultCase{"fails_once",
                                    3,
                                    ResultPageFault::failOnce,
                                    kCollectSucceeded,
                                    {1, 2, 3, 4},
                                    "宝贝下载完成 【共提取了：  40  个宝贝】",
                                    ""},
                      PageFaultCase{"no_known_layout",
                                    4,
                                    ResultPageFault::noKnownLayout,
                                    kCollectPagesMissed,
                                    {1, 2, 3},
                                    "  第 4 页没有读到：不是认得的宝贝列表页",
                                    "result pages 4 could not be read"},
                      PageFaultCase{"repeats_the_page_before",
                                    3,
                                    ResultPageFault::repeatPrevious,
                                    kCollectSucceeded,
                                    {1, 2, 4},
                                    "12 个宝贝已在列表中，没有重复加入",
                                    ""},
                      PageFaultCase{"names_holding_the_separator",
                                    1,
                                    ResultPageFault::barredNames,
                                    kCollectSucceeded,
                                    {1, 2, 3, 4},
                                    "宝贝下载完成 【共提取了：  40  个宝贝】",
                                    ""}),
    testing_support::CaseName());

// Shop 1 has four result pages; the intake's own first page is page 1.
TEST_F(CollectSandboxTest, ShopWhosePagesAllFailIsNamedAsNotRead) {
  // Every one of shop 1's result pages fails, including the first page the intake reads itself.
  for (int page = 1; page <= 4; ++page)
    s_server->setResultPageFault(1, page, ResultPageFault::failAlways);
  const std::filesystem::path file = s_home / "all-failed.txt";
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(collectCommand({"--shop", "http://" + shop(1) + "/", "-o", file.string(), "--home",
                            s_home.string(), "--verbose"},
                           out, err),
            kCollectPagesMissed);
  // This fixture's TearDown does not clear faults, so they are cleared here, right after the
  // command, before any check can end the test.
  s_server->clearResultPageFaults();
  EXPECT_NE(err.str().find("the first page of http://" + shop(1) +
                           "/ could not be read: the server answered 500"),
            std::string::npos)
      << err.str();
  EXPECT_NE(out.str().find("第一页没有读到：服务器返回错误 (HTTP 500)"), std::string::npos)
      << out.str();
  // None of the success claims may appear when no page was read.
  for (const char* claim : {"宝贝下载完成", "连续", "读取成功"})
    EXPECT_EQ(out.str().find(claim), std::string::npos) << claim << " in\n" << out.str();
  // No list file is written when nothing was read.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(CollectSandboxTest, AppendLeavesOutItemsTheListHolds) {
  const std::filesystem::path file = s_home / "append-twice.txt";
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string> args = {
      "--shop",       "http://" + shop(3) + "/", "-o", file.string(), "--append", "--home",
      s_home.string()};
  ASSERT_EQ(collectCommand(args, out, err), kCollectSucceeded) << err.str();
  // The same --append run twice over the same file.
  ASSERT_EQ(collectCommand(args, out, err), kCollectSucceeded) << err.str();
  // The second run added nothing: the file holds each of the shop's items once.
  EXPECT_EQ(importListFile(file)->rows.size(), itemsOf(3).size());
  // out holds both runs' output, and the second run reports that all 40 items it found were
  // already listed.
  EXPECT_NE(out.str().find("40 found were in the list already"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace tessaly
