/*
 * Checks that the sandbox's shop, category and item pages read back into the catalogue's own
 * items. Each request goes through page(), which fetches a target from a named sandbox host,
 * checks its status and returns the body as text. Shop result pages then pass through cutLargePage
 * and readPage, which tries the pattern pairs in kPairs in order and records which pair matched
 * first. The tests compare counts, page-count text, ids and prices against the shared sandbox's
 * catalogue, so they rely on its fixed contents such as shop 1's category 102 and items 0 and 45.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "sandbox/catalogue.h"
#include "sandbox_client.h"
#include "support/case_name.h"
#include "text/code_page.h"
#include "text/marker_search.h"
#include "text/regex_matcher.h"

namespace tessaly {
namespace {

using testing_support::SandboxClient;
using testing_support::sharedSandbox;

// The host is named in the Host header. When no answer comes, the test is marked failed and an
// empty string is returned, so later checks fail on empty text instead of stopping. A status other
// than the expected one is reported, but the body is still returned.
std::string page(const std::string& host, const std::string& target, int status = 200) {
  SandboxClient client(sharedSandbox(), host);
  const auto result = client.get(target);
  if (!result) {
    ADD_FAILURE() << "no answer from " << host << target;
    return {};
  }
  EXPECT_EQ(result->status, status) << host << target;
  return pageText(result->body);
}

// The item and price pattern pairs that a page reader tries in order, kept
// apart from the readers' own table so each checks the other.
struct PatternPair {
  const char* item;
  int idGroup;
  int nameGroup;
  const char* price;
};

// The third pair captures the name in group 1 and the id in group 2, which is why each pair
// records its own group numbers.
const PatternPair kPairs[] = {
    {"<a target=\"_blank\" href=\"(.*?)\" class=\"permalink\" style=\"\">\n(.*?)\n\\s*</a>", 1, 2,
     "&yen;</s><strong>(.*?)</strong>\n"},
    {"<a class=\"item-name\" href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>", 1, 2,
     "<span class=\"c-price\">(.*?)</span>"},
    {"<a title=\"(.*?)\"  href=\".*?id=(.*?)\" target=\"_blank\">", 2, 1,
     "<strong>(.*?) \xD4\xAA</strong>"},  // 元
    {"<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>", 1, 2,
     "<span class=\"c-price\">(.*?)</span>"},
};

struct ReadPage {
  int pair = 0;  // 1-based number of the first pair whose item pattern matched, 0 for none
  std::vector<std::string> ids;
  std::vector<std::string> prices;
};

ReadPage readPage(const std::string& text) {
  ReadPage read;
  RegexMatcher items;
  RegexMatcher prices;
  // The loop ends at the first pair whose item pattern finds anything, so a page that pair 1 can
  // read is never tried against a later pair.
  for (int p = 0; p < static_cast<int>(std::size(kPairs)) && read.pair == 0; ++p) {
    EXPECT_TRUE(items.create(kPairs[p].item));
    EXPECT_TRUE(prices.create(kPairs[p].price));
    // A pair with no item match leaves read untouched, and the next pair is compiled into the same
    // two matchers.
    if (items.execute(text) == 0) continue;
    prices.execute(text);
    read.pair = p + 1;
    // Matches are numbered from 1, and the i-th price match is paired with the i-th item match, so
    // ids and prices have the same length and line up by position.
    for (int i = 1; i <= items.matchCount(); ++i) {
      std::string id = items.subMatch(i, kPairs[p].idGroup);
      // The first pair captures the whole link rather than the id, so the id is cut from between
      // "id=" and the next "&"; for example, "x.htm?id=123&k=2" gives "123".
      if (p == 0) id = textBetween(id, "id=", "&");
      read.ids.push_back(id);
      read.prices.push_back(prices.subMatch(i, 1));
    }
  }
  return read;
}

// A page over 512000 bytes is cut to what lies from its first "next page" up
// to the first "go to page" after it, as the page reader does.
std::string cutLargePage(const std::string& text) {
  // With no "next page" text the cut starts at 0, and with no "go to page" text after the start
  // the whole page is kept uncut.
  if (text.size() <= 512000) return text;
  const auto next = text.find(utf8ToGbk("下一页"));
  const std::size_t start = next == std::string::npos ? 0 : next;
  const auto go = text.find(utf8ToGbk("到第"), start);
  return go == std::string::npos ? text : text.substr(start, go - start);
}

struct ShopCase {
  const char* label;
  int shop;
  int pair;           // the pattern pair its result pages answer to
  bool pageInfoSpan;  // page count in <span class="page-info">, else <b class="ui-page-s-len">
  bool large;         // pages over 512000 bytes
};

class SandboxShopTest : public testing::TestWithParam<ShopCase> {};

TEST_P(SandboxShopTest, ResultPagesAnswerToTheirLayoutsPatternPair) {
  const ShopCase& c = GetParam();
  const std::string host = "shop" + std::to_string(c.shop);
  const auto items = sharedSandbox().catalogue().itemsOfShop(c.shop);
  const int size = sharedSandbox().catalogue().findShop(c.shop)->pageSize;
  // This is ceiling division: for example, 25 items at a page size of 12 give (25 + 11) / 12 = 3
  // pages.
  const int pages = (static_cast<int>(items.size()) + size - 1) / size;

  const std::string first = page(host, "/search.htm?search=y");
  EXPECT_EQ(textBetween(first, utf8ToGbk("共搜索到<span>"), utf8ToGbk("</span>个符合条件的商品。")),
            std::to_string(items.size()));
  const std::string spanInfo = textBetween(first, "<span class=\"page-info\">", "</span>");
  const std::string boldInfo = textBetween(first, "<b class=\"ui-page-s-len\">", "</b>");
  EXPECT_EQ(c.pageInfoSpan ? spanInfo : boldInfo, "1/" + std::to_string(pages));
  // The other layout's page-count element must read empty, so a page carrying both forms fails.
  EXPECT_EQ(c.pageInfoSpan ? boldInfo : spanInfo, "");
  EXPECT_EQ(first.size() > 512000, c.large);

  // This collects ids from every page in order, so the two checks after the loop can prove that
  // each of the shop's items appeared once: the lengths must be equal, and they must still be
  // equal after duplicates are removed.
  std::vector<std::string> seen;
  for (int p = 1; p <= pages; ++p) {
    const ReadPage read =
        readPage(cutLargePage(page(host, "/search.htm?&pageNum=" + std::to_string(p))));
    EXPECT_EQ(read.pair, c.pair) << "page " << p;
    for (std::size_t i = 0; i < read.ids.size(); ++i) {
      const CatalogueItem* item = sharedSandbox().catalogue().findItem(read.ids[i]);
      // This is an ASSERT because item is dereferenced next; an id missing from the catalogue ends
      // the test.
      ASSERT_NE(item, nullptr) << read.ids[i];
      EXPECT_EQ(item->shop, c.shop);
      EXPECT_EQ(read.prices[i], item->price);
      seen.push_back(read.ids[i]);
    }
  }
  EXPECT_EQ(seen.size(), items.size());
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), items.size())
      << "no item twice";
}

INSTANTIATE_TEST_SUITE_P(Cases, SandboxShopTest,
                         testing::Values(ShopCase{"permalink layout", 1, 1, true, false},
                                         ShopCase{"item name layout", 2, 2, false, false},
                                         ShopCase{"shop street layout", 3, 3, true, false},
                                         ShopCase{"item name with attributes", 4, 4, false, false},
                                         ShopCase{"large pages", 5, 1, true, true}),
                         testing_support::CaseName());

struct ListAddressCase {
  const char* label;
  std::string firstTarget;  // the address a user enters, without scheme and host
  std::string pageTarget;   // the address of page 2 a reader builds
};

class SandboxCategoryTest : public testing::TestWithParam<ListAddressCase> {};

TEST_P(SandboxCategoryTest, CategoryAddressesListOnlyThatCategory) {
  const int category = 102;
  std::size_t inCategory = 0;
  for (const CatalogueItem* item : sharedSandbox().catalogue().itemsOfShop(1))
    inCategory += item->category == category;
  // Shop 1 is taken to show 12 items a page, so page 2 must hold exactly the items past the first
  // 12. For example, 15 items in the category give 3 ids on page 2 and a page count of 2.
  ASSERT_GT(inCategory, 12u) << "the category needs a second page";

  const std::string first = page("shop1", GetParam().firstTarget);
  EXPECT_EQ(textBetween(first, utf8ToGbk("共搜索到<span>"), "</span>"), std::to_string(inCategory));
  // Only the part after the last "/" of "1/N" is compared, so this checks the page count, not the
  // current page.
  EXPECT_EQ(textAfterLast(textBetween(first, "<span class=\"page-info\">", "</span>"), "/"), "2");
  const ReadPage second = readPage(page("shop1", GetParam().pageTarget));
  ASSERT_EQ(second.ids.size(), inCategory - 12);
  for (const std::string& id : second.ids)
    EXPECT_EQ(sharedSandbox().catalogue().findItem(id)->category, category);
}

// Each case starts from a different address form, but page 2 is always fetched through a search
// address; the catId and category-page forms share the same one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SandboxCategoryTest,
    testing::Values(
        ListAddressCase{
            "scid", "/search.htm?search=y&scid=102&orderType=hotsell",
            "/search.htm?&search=y&scid=102&viewType=grid&orderType=_hotsell&pageNum=2"},
        ListAddressCase{
            "catId", "/search.htm?search=y&catId=102&viewType=grid",
            "/search.htm?&search=y&catId=102&viewType=grid&orderType=_hotsell&pageNum=2"},
        ListAddressCase{
            "category page", "/category-102.htm",
            "/search.htm?&search=y&catId=102&viewType=grid&orderType=_hotsell&pageNum=2"}),
    testing_support::CaseName());

TEST(SandboxCategoryTest, SearchAddressTakesThePageNumberAtItsEnd) {
  // The address ends in an empty pageNum. The first fetch sends it as is, and the second appends
  // "1".
  const std::string address =
      "/search.htm?searcy_type=item&keyword=%C1%AC%D2%C2%C8%B9&pageNum=";  // 连衣裙
  std::size_t matching = 0;
  for (const CatalogueItem* item : sharedSandbox().catalogue().itemsOfShop(1))
    matching += item->title.find(utf8ToGbk("连衣裙")) != std::string::npos;
  ASSERT_GT(matching, 0u);
  EXPECT_EQ(textBetween(page("shop1", address), utf8ToGbk("共搜索到<span>"), "</span>"),
            std::to_string(matching));
  // The first page holds at most 12 of the matching items.
  EXPECT_EQ(readPage(page("shop1", address + "1")).ids.size(), std::min<std::size_t>(matching, 12));
}

TEST(SandboxCategoryTest, UnknownCategoryHasNoPages) {
  // Category 999 is not one of shop 1's categories; the trailing parameter after it must not
  // change the result.
  const std::string text = page("shop1", "/search.htm?search=y&scid=999&x=1");
  EXPECT_EQ(textBetween(text, utf8ToGbk("共搜索到<span>"), "</span>"), "0");
  EXPECT_EQ(textAfterLast(textBetween(text, "<span class=\"page-info\">", "</span>"), "/"), "0");
}

TEST(SandboxItemPageTest, ItemPagesCarryTheIdAndTitle) {
  for (const CatalogueItem* item :
       {&sharedSandbox().catalogue().items.at(0), &sharedSandbox().catalogue().items.at(45)}) {
    // Mall items are served by the detail host and others by the item host.
    const std::string host = item->mall ? "detail" : "item";
    const std::string text = page(host, "/item.htm?id=" + item->numIid);
    EXPECT_EQ(textBetween(text, "itemId:\"", "\","), item->numIid);
    // The page title must begin with the item's title; text may follow it.
    EXPECT_EQ(textBetween(text, "<title>", "</title>").find(item->title), 0u);
  }
}

TEST(SandboxItemPageTest, MallItemsOnTheItemHostAreSentToTheMallHost) {
  // Item 45 must be a mall item for this case, and the ASSERT stops the test if the catalogue no
  // longer makes it one.
  const CatalogueItem& item = sharedSandbox().catalogue().items.at(45);
  ASSERT_TRUE(item.mall);
  SandboxClient client(sharedSandbox(), "item");
  const auto result = client.get("/item.htm?id=" + item.numIid);
  ASSERT_TRUE(result);
  // Asked for a mall item, the item host answers with a redirect to the detail host that keeps the
  // same id.
  EXPECT_EQ(result->status, 302);
  EXPECT_EQ(result->get_header_value("Location"),
            "http://" + sharedSandbox().hostName("detail") + "/item.htm?id=" + item.numIid);
}

TEST(SandboxItemPageTest, UnknownItemPageHasNoItemId) {
  // Id 1 is expected to be absent from the catalogue: the page must come back with status 404 and
  // no itemId text.
  EXPECT_EQ(textBetween(page("item", "/item.htm?id=1", 404), "itemId:\"", "\","), "");
}

}  // namespace
}  // namespace tessaly
