/*
 * Tests the page readers an AddressIntake starts for shop and category addresses. It covers
 * building each result page's address, reading every page once with five readers, stopping on
 * endless or repeating shops, retrying and naming pages that fail, and shutting down. A
 * CollectHarness or a hand-written PageFetch serves pages from memory, and tests compare the
 * list's ids, the fetched addresses and the log lines. Readers run concurrently, so checks sort
 * their lines or take the largest or smallest value instead of relying on order. Tests that need
 * readers held at a given point block them inside the fetch with a mutex and a condition variable.
 */
#include "collect/page_readers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collect_harness.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using testing_support::CollectHarness;
using testing_support::gbk;
using Kind = ListAddressKind;

struct AddressCase {
  std::string label;
  CollectMode mode;
  IntakeAddress address;
  int page;
  // Nothing when the mode and kind give no result pages.
  std::optional<std::string> expected;
};

class ResultPageAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ResultPageAddressTest, BuildsTheAddressOfPageP) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(resultPageAddress(c.mode, c.address, c.page), c.expected);
}

// Shop pages add only pageNum; scid and catId keys add a fixed search, view and order query; a
// search address already ends in "p=" and only gets the number. A list address without a key, and
// single-item mode, give no address.
INSTANTIATE_TEST_SUITE_P(
    ModesAndKinds, ResultPageAddressTest,
    ::testing::Values(
        AddressCase{"shop",
                    CollectMode::shop,
                    {Kind::none, "", "s.test"},
                    7,
                    "http://s.test/search.htm?&pageNum=7"},
        AddressCase{"list_scid",
                    CollectMode::list,
                    {Kind::scidKey, "55", "s.test"},
                    2,
                    "http://s.test/"
                    "search.htm?&search=y&scid=55&viewType=grid&orderType=_hotsell&pageNum=2"},
        AddressCase{"list_catid",
                    CollectMode::list,
                    {Kind::catIdKey, "77", "s.test"},
                    10,
                    "http://s.test/"
                    "search.htm?&search=y&catId=77&viewType=grid&orderType=_hotsell&pageNum=10"},
        AddressCase{"list_search",
                    CollectMode::list,
                    {Kind::searchAddress, "http://s.test/search.htm?searcy_type=item&p=", "s.test"},
                    3,
                    "http://s.test/search.htm?searcy_type=item&p=3"},
        AddressCase{"https_shop",
                    CollectMode::shop,
                    {Kind::none, "", "s.test", "https://"},
                    7,
                    "https://s.test/search.htm?&pageNum=7"},
        AddressCase{"https_list_scid",
                    CollectMode::list,
                    {Kind::scidKey, "55", "s.test", "https://"},
                    2,
                    "https://s.test/"
                    "search.htm?&search=y&scid=55&viewType=grid&orderType=_hotsell&pageNum=2"},
        AddressCase{
            "list_without_key", CollectMode::list, {Kind::none, "", "s.test"}, 1, std::nullopt},
        AddressCase{"single_item_reads_no_page",
                    CollectMode::singleItem,
                    {Kind::scidKey, "55", "s.test"},
                    1,
                    std::nullopt}),
    testing_support::CaseName());

// A shop of `pages` result pages, two items on each (ids page*10+1, page*10+2).
void addShop(CollectHarness& h, int pages) {
  // The first page only tells the page count, such as "1/9"; the readers then fetch "&pageNum=1"
  // to "&pageNum=9".
  h.pages.set("http://shop1.test/search.htm?search=y",
              "<span class=\"page-info\">1/" + std::to_string(pages) + "</span>");
  for (int p = 1; p <= pages; ++p) {
    std::string body;
    for (int k = 1; k <= 2; ++k) {
      // Page 3 holds ids 31 and 32, so ids never repeat between pages.
      const std::string id = std::to_string(p * 10 + k);
      body += "<a class=\"item-name\" href=\"//item.test/item.htm?id=" + id +
              "\" target=\"_blank\">" + gbk("宝贝") + id + "</a><span class=\"c-price\">" + id +
              ".00</span>\n";
    }
    h.pages.set("http://shop1.test/search.htm?&pageNum=" + std::to_string(p), body);
  }
}

// A multiset, so an item listed twice shows up as a difference.
std::multiset<std::string> shopIds(int pages) {
  std::multiset<std::string> ids;
  for (int p = 1; p <= pages; ++p) {
    for (int k = 1; k <= 2; ++k) ids.insert(std::to_string(p * 10 + k));
  }
  return ids;
}

std::multiset<std::string> listIds(const ItemList& list) {
  std::multiset<std::string> ids;
  for (const ItemListRow& row : list.rows()) {
    // Every row must carry the address, name and price that addShop gave its id.
    EXPECT_EQ(row.address, "http://item.test/item.htm?id=" + row.id);
    EXPECT_EQ(row.name, gbk("宝贝") + row.id);
    EXPECT_EQ(row.price, row.id + ".00");
    ids.insert(row.id);
  }
  return ids;
}

// The reader lines of the log, sorted by kind.
struct ReaderLines {
  std::vector<int> pagesRead;      // page numbers of the "正在读取" lines
  std::vector<int> successCounts;  // row counts of the "读取成功" lines
  std::vector<int> doneCounts;     // row counts of the "宝贝下载完成" lines
  std::vector<std::string> other;
};

// The fields between fixed pieces: `text` must be pieces[0] + field + pieces[1]
// + field + ... + pieces.back(); nothing when it is not.
std::optional<std::vector<std::string>> fieldsBetween(const std::string& text,
                                                      const std::vector<std::string>& pieces) {
  // The first piece must start the text.
  if (text.compare(0, pieces[0].size(), pieces[0]) != 0) return std::nullopt;
  std::vector<std::string> fields;
  std::size_t at = pieces[0].size();
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    // Middle pieces are searched from the end of the last match, and the last piece must end the
    // text. For example, "  线程：3  正在读取宝贝列表 第：  7 /9 页" with the reading pieces for 9 pages gives
    // {"3", "7"}.
    const std::size_t end = last ? text.size() - pieces[i].size() : text.find(pieces[i], at);
    // end < at rejects a last piece that overlaps text already matched.
    if (end == std::string::npos || end < at ||
        text.compare(end, pieces[i].size(), pieces[i]) != 0) {
      return std::nullopt;
    }
    fields.push_back(text.substr(at, end - at));
    at = end + pieces[i].size();
  }
  return fields;
}

ReaderLines readerLines(const std::vector<std::string>& messages, int pageTotal) {
  const std::vector<std::string> reading = {"  线程：", "  正在读取宝贝列表 第：  ",
                                            " /" + std::to_string(pageTotal) + " 页"};
  const std::vector<std::string> success = {"  线程：", "  读取成功，成功提取了：  ", "  个宝贝"};
  const std::vector<std::string> done = {"  宝贝下载完成 【共提取了：  ", "  个宝贝】"};
  // Field 0 must be a reader number from 1 to 5; lines that match no pattern fall through to
  // other.
  const std::set<std::string> readers = {"1", "2", "3", "4", "5"};
  ReaderLines lines;
  for (const std::string& message : messages) {
    if (auto f = fieldsBetween(message, reading); f && readers.count((*f)[0]) > 0) {
      lines.pagesRead.push_back(std::stoi((*f)[1]));
    } else if (auto g = fieldsBetween(message, success); g && readers.count((*g)[0]) > 0) {
      lines.successCounts.push_back(std::stoi((*g)[1]));
    } else if (auto d = fieldsBetween(message, done)) {
      lines.doneCounts.push_back(std::stoi((*d)[0]));
    } else {
      lines.other.push_back(message);
    }
  }
  // Readers take pages in any order, so only the page numbers are sorted; the counts keep log
  // order.
  std::sort(lines.pagesRead.begin(), lines.pagesRead.end());
  return lines;
}

TEST(PageReadersTest, FiveReadersReadEveryPageOnce) {
  CollectHarness h;
  addShop(h, 9);
  ASSERT_EQ(h.run(CollectMode::shop, "http://shop1.test/"), IntakeOutcome::readersStarted);
  EXPECT_EQ(listIds(h.list), shopIds(9));

  std::multiset<std::string> fetched;
  for (const std::string& address : h.pages.requested()) fetched.insert(address);
  EXPECT_EQ(fetched.count("http://shop1.test/search.htm?search=y"), 1u);
  for (int p = 1; p <= 9; ++p)
    EXPECT_EQ(fetched.count("http://shop1.test/search.htm?&pageNum=" + std::to_string(p)), 1u);
  // One fetch of the first page and one of each of the 9 result pages, none repeated.
  EXPECT_EQ(fetched.size(), 10u);

  const ReaderLines lines = readerLines(h.messages(), 9);
  EXPECT_EQ(lines.pagesRead, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(lines.successCounts.size(), 9u);
  ASSERT_FALSE(lines.doneCounts.empty());
  // The largest done count is 9 pages times 2 items.
  EXPECT_EQ(*std::max_element(lines.doneCounts.begin(), lines.doneCounts.end()), 18);
  EXPECT_EQ(lines.other.size(), 2u);  // the intake's hits and pages lines

  EXPECT_EQ(*std::max_element(h.frontEnd.itemCounts.begin(), h.frontEnd.itemCounts.end()), 18u);
  EXPECT_EQ(h.intake.progress().pagesRead, 9);
  EXPECT_EQ(h.intake.progress().pageTotal, 9);
  EXPECT_EQ(h.intake.progress().itemsFound, 18u);
}

TEST(PageReadersTest, OnePageIsReadByOneReaderTheOthersWriteNothing) {
  CollectHarness h;
  addShop(h, 1);
  ASSERT_EQ(h.run(CollectMode::shop, "http://shop1.test/"), IntakeOutcome::readersStarted);
  const std::vector<std::string> messages = h.messages();
  // Two intake lines, then one reader's reading line, its success line and the done line; the
  // other four readers write nothing.
  ASSERT_EQ(messages.size(), 5u);
  const auto fields = fieldsBetween(messages[2], {"  线程：", "  正在读取宝贝列表 第：  1 /1 页"});
  ASSERT_TRUE(fields) << messages[2];
  const std::string reader = (*fields)[0];
  // Which reader takes the page varies, so the number is read from the line and only its range is
  // checked.
  EXPECT_TRUE(reader >= "1" && reader <= "5" && reader.size() == 1) << reader;
  EXPECT_EQ(messages[3], "  线程：" + reader + "  读取成功，成功提取了：  2  个宝贝");
  EXPECT_EQ(messages[4], "  宝贝下载完成 【共提取了：  2  个宝贝】");
  // The first page plus result page 1.
  EXPECT_EQ(h.pages.requested().size(), 2u);
}

TEST(PageReadersTest, RepeatedIntakeListsEachItemOnceAndCountsTheRepeats) {
  CollectHarness h;
  addShop(h, 3);
  h.run(CollectMode::shop, "http://shop1.test/");
  // The second run reads the same 6 items again.
  h.run(CollectMode::shop, "http://shop1.test/");
  EXPECT_EQ(listIds(h.list), shopIds(3));
  const std::vector<std::string> messages = h.messages();
  // The repeat count appears once, for the second run, and its done line still counts 6.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "  6 个宝贝已在列表中，没有重复加入"), 1);
  EXPECT_EQ(messages.back(), "  宝贝下载完成 【共提取了：  6  个宝贝】");
}

TEST(PageReadersTest, SwitchingModeWhileReadersRunLeavesThemInTheirMode) {
  ItemList list;
  OperationLog log;
  testing_support::RecordingFrontEnd frontEnd;
  std::mutex mutex;
  std::condition_variable changed;
  int inFlight = 0;
  bool release = false;
  std::vector<std::string> fetched;
  // Result pages block until release, so the test can change the mode while readers are mid-fetch.
  PageFetch fetch = [&](const std::string& address, std::stop_token) -> std::string {
    if (address == "http://shop1.test/search.htm?search=y")
      return "<span class=\"page-info\">1/6</span>";
    std::unique_lock lock(mutex);
    fetched.push_back(address);
    ++inFlight;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    // The number after the last '=' is the page number, so page p lists item p.
    const std::string id = address.substr(address.rfind('=') + 1);
    return "<a class=\"item-name\" href=\"?id=" + id + "\" target=\"_blank\">N" + id + "</a>";
  };
  AddressIntake intake(list, log, frontEnd, CollectHarness::testHosts(), fetch);
  intake.setCollectMode(CollectMode::shop);
  intake.addToList("http://shop1.test/");
  {
    std::unique_lock lock(mutex);
    // Five fetches in flight means all five readers hold a page; the first page came back without
    // blocking.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inFlight == 5; }));
    // Pages 1 to 5 are in flight; page 6 is taken after the switch.
    intake.setCollectMode(CollectMode::singleItem);
    // Set under the lock, so no reader can miss the change between checking the flag and waiting.
    release = true;
  }
  changed.notify_all();
  intake.waitUntilIdle();
  // Page 6, taken after the switch, is still read as a shop page, and no
  // page is parsed twice.
  EXPECT_EQ(fetched.size(), 6u);
  std::multiset<std::string> ids;
  for (const ItemListRow& row : list.rows()) ids.insert(row.id);
  EXPECT_EQ(ids, (std::multiset<std::string>{"1", "2", "3", "4", "5", "6"}));
}

// A shop whose first page claims `claimedPages`; page p holds item p up to
// `realPages`, and beyond it what `beyond` gives for p.
struct EndlessShopCase {
  std::string label;
  // The page count the first page claims, kept as text so it can exceed any real number of pages.
  std::string claimedPages;
  int realPages;
  // Null when every page fetched is a real one.
  std::string (*beyond)(int page);
  std::size_t maxFetched;  // result pages fetched at most
  std::size_t minRows;     // rows in the list at the end
  std::size_t maxRows;
  std::string stopLine;  // the log line that says why reading stopped
};

std::string itemPage(int id) {
  const std::string text = std::to_string(id);
  return "<a class=\"item-name\" href=\"?id=" + text + "\" target=\"_blank\">N" + text + "</a>";
}

class EndlessShopTest : public ::testing::TestWithParam<EndlessShopCase> {};

TEST_P(EndlessShopTest, ReadingEndsAndSaysWhy) {
  const EndlessShopCase& c = GetParam();
  ItemList list;
  // A fixed clock makes every log line start with the same time text, so the stop line can be
  // compared whole.
  ManualClock clock{LocalTime{2013, 5, 1, 9, 5, 7, 0}};
  OperationLog log{clock};
  testing_support::RecordingFrontEnd frontEnd;
  std::atomic<std::size_t> fetched{0};
  PageFetch fetch = [&](const std::string& address, std::stop_token) -> std::string {
    if (address == "http://shop1.test/search.htm?search=y")
      return "<span class=\"page-info\">1/" + c.claimedPages + "</span>";
    ++fetched;
    // Result page addresses end in the page number.
    const int page = std::stoi(address.substr(address.rfind('=') + 1));
    return page <= c.realPages ? itemPage(page) : c.beyond(page);
  };
  AddressIntake intake(list, log, frontEnd, CollectHarness::testHosts(), fetch,
                       std::chrono::milliseconds(1));
  intake.setCollectMode(CollectMode::shop);
  intake.addToList("http://shop1.test/");
  intake.waitUntilIdle();
  EXPECT_LE(fetched.load(), c.maxFetched);
  EXPECT_GE(list.size(), c.minRows);
  EXPECT_LE(list.size(), c.maxRows);
  const std::string time = logTimeText(clock.now());
  std::size_t stopLines = 0;
  // The stop line must appear exactly once, with the time prefix and the CR LF ending.
  for (const std::string& line : log.lines()) stopLines += line == time + gbk(c.stopLine) + "\r\n";
  EXPECT_EQ(stopLines, 1u) << c.stopLine;
}

// In the first case every page after page 3 repeats item 3, so reading stops after 10 pages
// without new items, within 3 + 10 + 2 * 5 = 23 fetches, 2 * 5 being a margin beyond the stop. In
// the second, 30 unread pages in a row stop it within 3 + (30 + 10) * 3 = 123 fetches. In the
// third, a claim of 5000 real pages is capped at 1000, all of them read.
INSTANTIATE_TEST_SUITE_P(
    Shops, EndlessShopTest,
    ::testing::Values(EndlessShopCase{"claims_the_int_range_and_repeats_its_last_page",
                                      "2147483647", 3, [](int) { return itemPage(3); },
                                      3 + 10 + 2 * 5, 3, 3,
                                      "  连续 10 页没有新的宝贝，不再读取后面的页！"},
                      // Empty pages are pages not read, each tried three times.
                      EndlessShopCase{"claims_the_int_range_and_serves_empty_pages", "2147483647",
                                      3, [](int) { return std::string(); }, 3 + (30 + 10) * 3, 3, 3,
                                      "  连续 30 页没有读到，不再读取后面的页！"},
                      EndlessShopCase{"more_pages_than_the_cap_with_new_items_on_each", "5000",
                                      5000, nullptr, 1000, 1000, 1000,
                                      "  页码数超过 1000 页，只读取前 1000 页！"}),
    testing_support::CaseName());

// A shop of `pages` pages of two items each (as addShop) whose page p answers
// its n-th fetch with `answer(p, n)`; nothing means the page as it is.
struct FaultyPageCase {
  std::string label;
  int pages;
  // Returns nothing to let the page be served as addShop built it.
  std::optional<PageAnswer> (*answer)(int page, int fetchNumber);
  // Pages given up, in the order the intake reports them.
  std::vector<int> missed;
  std::map<int, int> fetches;  // fetches of a page where not 1
  std::string failureLine;     // the first line naming a page given up, without the reader
  std::string endLine;
};

class FaultyPageTest : public ::testing::TestWithParam<FaultyPageCase> {};

TEST_P(FaultyPageTest, PagesGivenUpAreNamedAndTheOthersListedWhole) {
  const FaultyPageCase& c = GetParam();
  CollectHarness h;
  addShop(h, c.pages);
  std::mutex mutex;
  std::map<int, int> fetches;
  ItemList& list = h.list;
  AddressIntake intake(
      list, h.log, h.frontEnd, CollectHarness::testHosts(),
      [&](const std::string& address, std::stop_token stop) -> PageAnswer {
        const std::size_t at = address.rfind("pageNum=");
        // The first page has no pageNum and is always served as it is.
        if (at == std::string::npos) return h.pages.fetch()(address, stop);
        // 8 is the length of "pageNum=".
        const int page = std::stoi(address.substr(at + 8));
        int number = 0;
        {
          std::lock_guard lock(mutex);
          number = ++fetches[page];
        }
        if (auto answer = c.answer(page, number)) return *answer;
        return h.pages.fetch()(address, stop);
      },
      std::chrono::milliseconds(1));
  intake.setCollectMode(CollectMode::shop);
  intake.addToList("http://shop1.test/");
  intake.waitUntilIdle();

  std::multiset<std::string> expected = shopIds(c.pages);
  for (int page : c.missed) {
    // A missed page loses both of its items.
    expected.erase(std::to_string(page * 10 + 1));
    expected.erase(std::to_string(page * 10 + 2));
  }
  EXPECT_EQ(listIds(list), expected);
  EXPECT_EQ(intake.progress().pagesMissed, c.missed);
  for (int page = 1; page <= c.pages; ++page) {
    const auto where = c.fetches.find(page);
    // A page given up is fetched three times, one that fails once and then comes is fetched twice,
    // and every other page once.
    EXPECT_EQ(fetches[page], where == c.fetches.end() ? 1 : where->second) << "page " << page;
  }
  const std::vector<std::string> messages = h.messages();
  EXPECT_EQ(messages.back(), c.endLine);
  std::vector<std::string> failures;
  for (const std::string& line : messages) {
    // No line about pages in a row may appear: these faults never stop reading early.
    EXPECT_EQ(line.find("连续"), std::string::npos) << line;
    if (line.find("没有读到：") != std::string::npos)
      failures.push_back(line.substr(line.find("  第")));
  }
  EXPECT_EQ(failures.size(), c.missed.size());
  if (!c.missed.empty()) {
    ASSERT_FALSE(failures.empty());
    // Readers report in any order, so the smallest line is compared; as strings "  第 10 页" sorts
    // before "  第 2 页", which is why the ten-failure case expects page 10.
    EXPECT_EQ(*std::min_element(failures.begin(), failures.end()), c.failureLine);
  }
  // Success lines only for the pages read.
  const ReaderLines lines = readerLines(messages, c.pages);
  EXPECT_EQ(lines.successCounts.size(), static_cast<std::size_t>(c.pages) - c.missed.size());
}

std::optional<PageAnswer> emptyOnce(int page, int fetchNumber) {
  // Only the first fetch of page 2 is empty; the retry gets the real page.
  if (page == 2 && fetchNumber == 1) return PageAnswer();
  return std::nullopt;
}

std::optional<PageAnswer> twoAndThreeFail(int page, int) {
  // Page 2 fails with a reason that appears in its failure line; page 3 answers empty on every
  // try.
  if (page == 2) return PageAnswer::failed(gbk("服务器答复 500"));
  if (page == 3) return PageAnswer();
  return std::nullopt;
}

std::optional<PageAnswer> unknownLayout(int page, int) {
  // A page with no known layout counts as not read, is retried, and is named with its own reason.
  if (page == 4) return PageAnswer(gbk("<html><body>系统维护中</body></html>"));
  return std::nullopt;
}

// The shop: pages 2 to 11 of 20 never come.
std::optional<PageAnswer> tenInARowFail(int page, int) {
  if (page >= 2 && page <= 11) return PageAnswer::failed(gbk("读取超时"));
  return std::nullopt;
}

// Maps each page from `from` to `to` to 3 fetches, the count for a page given up.
std::map<int, int> threeFetchesEach(int from, int to) {
  std::map<int, int> fetches;
  for (int page = from; page <= to; ++page) fetches[page] = 3;
  return fetches;
}

// Items left: 4 pages less 2 missed give 4 items, 5 less 1 give 8, and 20 less 10 give 20. The end
// line names every missed page in ascending order.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyPageTest,
    ::testing::Values(
        FaultyPageCase{"fails_once_then_comes",
                       3,
                       emptyOnce,
                       {},
                       {{2, 2}},
                       "",
                       "  宝贝下载完成 【共提取了：  6  个宝贝】"},
        FaultyPageCase{"fail_always",
                       4,
                       twoAndThreeFail,
                       {2, 3},
                       threeFetchesEach(2, 3),
                       "  第 2 页没有读到：服务器答复 500",
                       "  第 2、3 页没有读到，宝贝没有下载完整 【共提取了：  4  个宝贝】"},
        FaultyPageCase{"no_known_layout",
                       5,
                       unknownLayout,
                       {4},
                       {{4, 3}},
                       "  第 4 页没有读到：不是认得的宝贝列表页",
                       "  第 4 页没有读到，宝贝没有下载完整 【共提取了：  8  个宝贝】"},
        FaultyPageCase{"ten_in_a_row_do_not_stop_reading",
                       20,
                       tenInARowFail,
                       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                       threeFetchesEach(2, 11),
                       "  第 10 页没有读到：读取超时",
                       "  第 2、3、4、5、6、7、8、9、10、11 页没有读到，宝贝没有下载完整 "
                       "【共提取了：  20  个宝贝】"}),
    testing_support::CaseName());

// A result page that lists nothing (a category emptied since) was read: it
// is not tried again and not named.
TEST(PageReadersTest, AResultPageWithoutItemsIsRead) {
  CollectHarness h;
  addShop(h, 2);
  // Page 2 now shows only its page info: a known layout with no items, so it counts as read.
  h.pages.set("http://shop1.test/search.htm?&pageNum=2", "<span class=\"page-info\">2/2</span>");
  h.run(CollectMode::shop, "http://shop1.test/");
  EXPECT_EQ(h.list.size(), 2u);
  EXPECT_EQ(h.intake.progress().pagesMissed, std::vector<int>{});
  EXPECT_EQ(h.messages().back(), "  宝贝下载完成 【共提取了：  2  个宝贝】");
}

// Each intake owns its address: a single item added, and a second shop read,
// while a category read is under way neither retarget nor cut it short.
TEST(PageReadersTest, LaterIntakesLeaveARunningReadWhole) {
  CollectHarness h;
  // The category's first page claims 20 pages, and its result pages list items 101 to 120.
  h.pages.set("http://shop1.test/search.htm?&search=y&scid=5&o=1",
              "<span class=\"page-info\">1/20</span>");
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int waiting = 0;
  for (int p = 1; p <= 20; ++p) {
    h.pages.set(
        "http://shop1.test/search.htm?&search=y&scid=5&viewType=grid&orderType=_hotsell&"
        "pageNum=" +
            std::to_string(p),
        itemPage(100 + p));
  }
  // shop1's own result pages, ids 11 to 32, share the host with the category.
  addShop(h, 3);
  // The single item's page: a title holding an entity, and the item id.
  h.pages.set("http://item.test/item.htm?id=7", "<title>A &amp; B</title>itemId:\"7\",");
  AddressIntake intake(
      h.list, h.log, h.frontEnd, CollectHarness::testHosts(),
      [&](const std::string& address, std::stop_token stop) -> PageAnswer {
        // Only page 3 of the category blocks, holding one reader until release while the others go
        // on.
        if (address.find("scid=5&viewType") != std::string::npos &&
            address.find("pageNum=3") != std::string::npos) {
          std::unique_lock lock(mutex);
          ++waiting;
          changed.notify_all();
          changed.wait(lock, [&] { return release; });
        }
        return h.pages.fetch()(address, stop);
      },
      std::chrono::milliseconds(1));
  intake.setCollectMode(CollectMode::list);
  intake.addToList("http://shop1.test/search.htm?&search=y&scid=5&o=1");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return waiting == 1; }));
  }
  // Page 3 of the category is in flight. The single item goes in as soon as
  // the category's intake has handed over to its readers; until then an add
  // is refused as busy. Outcomes are set by the intake thread or, for a
  // refusal, by the call itself.
  std::atomic<IntakeOutcome> single = IntakeOutcome::stopped;
  std::atomic<IntakeOutcome> shop = IntakeOutcome::stopped;
  // Each try waits for its outcome before the next, so that an address the
  // intake took but has not yet answered for is never added a second time.
  const auto addUntilTaken = [&](const std::string& address, std::atomic<IntakeOutcome>& outcome) {
    do {
      // stopped marks "no answer yet"; the call itself or the intake thread overwrites it.
      outcome = IntakeOutcome::stopped;
      intake.addToList(address, [&outcome](IntakeOutcome o) { outcome = o; });
      // Waits up to about 10 seconds for an answer before trying again.
      for (int waited = 0; outcome == IntakeOutcome::stopped && waited < 10000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (outcome == IntakeOutcome::busy);
  };
  // The mode is set before each add, while the running category read keeps its own mode.
  intake.setCollectMode(CollectMode::singleItem);
  addUntilTaken("http://item.test/item.htm?id=7", single);
  intake.setCollectMode(CollectMode::shop);
  addUntilTaken("http://shop1.test/", shop);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  intake.waitUntilIdle();
  EXPECT_EQ(single.load(), IntakeOutcome::itemAdded);
  EXPECT_EQ(shop.load(), IntakeOutcome::readersStarted);

  std::set<std::string> ids;
  for (const ItemListRow& row : h.list.rows()) ids.insert(row.id);
  // Item 7, the 20 category items and the 6 shop items: 27 distinct ids, with no row repeated.
  std::set<std::string> expected = {"7"};
  for (int p = 1; p <= 20; ++p) expected.insert(std::to_string(100 + p));
  for (const std::string& id : shopIds(3)) expected.insert(id);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(h.list.size(), expected.size());
  for (const ItemListRow& row : h.list.rows()) {
    if (row.id == "7") {
      EXPECT_EQ(row.name, "A & B");  // entities decoded
    }
  }
  std::vector<std::string> endLines;
  for (const std::string& line : h.messages()) {
    EXPECT_EQ(line.find("连续"), std::string::npos) << line;
    if (line.rfind("  宝贝下载完成", 0) == 0) endLines.push_back(line);
  }
  // One end line per read; the read that ends last sees every row. Two reads
  // may end at once, so its line need not be the last one written.
  ASSERT_EQ(endLines.size(), 2u);
  // The single item writes no end line; the category and shop reads write one each.
  EXPECT_THAT(endLines, testing::Contains("  宝贝下载完成 【共提取了：  27  个宝贝】"));
}

TEST(PageReadersTest, ClosingAbandonsReadersInFlight) {
  ItemList list;
  OperationLog log;
  testing_support::RecordingFrontEnd frontEnd;
  std::mutex mutex;
  // condition_variable_any can wait on a stop_token, so a reader's wait ends when the intake asks
  // it to stop.
  std::condition_variable_any changed;
  int inFlight = 0;
  // Result pages never answer until the reader's stop token is triggered; then an empty page comes
  // back.
  PageFetch fetch = [&](const std::string& address, std::stop_token stop) -> std::string {
    if (address == "http://shop1.test/search.htm?search=y")
      return "<span class=\"page-info\">1/50</span>";
    std::unique_lock lock(mutex);
    ++inFlight;
    changed.notify_all();
    changed.wait(lock, stop, [] { return false; });  // a server that never answers
    return {};
  };
  auto intake =
      std::make_unique<AddressIntake>(list, log, frontEnd, CollectHarness::testHosts(), fetch);
  intake->setCollectMode(CollectMode::shop);
  intake->addToList("http://shop1.test/");
  {
    std::unique_lock lock(mutex);
    // All five readers are stuck in fetches.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inFlight == 5; }));
  }
  const std::size_t linesBefore = log.lines().size();
  const auto start = std::chrono::steady_clock::now();
  // Destroying the intake must stop the readers through their stop tokens instead of waiting for
  // pages that never come.
  intake.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(log.lines().size(), linesBefore);  // a stopped reader writes nothing more
  // The empty pages returned on stop add no rows.
  EXPECT_EQ(list.size(), 0u);
}

}  // namespace
}  // namespace tessaly
