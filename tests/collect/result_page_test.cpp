/*
 * Checks ResultPageParser and cutLargePage against small hand-built pages. Each parameterised case
 * is written in UTF-8 and turned into GBK bytes with gbk(). It is then parsed by a parser built
 * with kPrefix and judged on two things: the PageKind it reports, and its rows, whose address is
 * kPrefix plus the id. The cases pin down several behaviours: which link and price pattern pair
 * wins, how the name, price and id are cut from the markup, how prices pair with links by
 * position, and that an unmatched page reports newShop with no rows. A second group builds pages
 * around kPageCutLength to show that cutLargePage keeps only the text between the GBK markers,
 * found on whole characters, and that parse reads only that text.
 */
#include "collect/result_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect_fakes.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using testing_support::gbk;

// Every expected address is this prefix plus the id, whatever host or query the link itself
// carries, as the "?id=701" links show.
const std::string kPrefix = "http://item.test/item.htm?id=";

// Expected row as written in the test: name and price are converted to GBK before comparing, while
// the id stays as given.
struct Row {
  std::string name;  // UTF-8
  std::string price;
  std::string id;
};

// The kind must match even when rows is empty, so it fixes the fallback kind of pages that nothing
// matches.
struct PageCase {
  std::string label;
  std::string page;  // UTF-8 fixture
  PageKind kind;
  std::vector<Row> rows;
};

class ResultPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(ResultPageTest, RecognisesLayoutAndTakesItems) {
  const PageCase& c = GetParam();
  ResultPageParser parser(kPrefix);
  std::string page = gbk(c.page);
  const ResultPage result = parser.parse(page);
  // pageKindText gives GBK bytes, so they are converted for a readable failure message.
  EXPECT_EQ(result.kind, c.kind) << gbkToUtf8(pageKindText(result.kind));
  std::vector<ItemListRow> expected;
  for (const Row& row : c.rows)
    expected.push_back({gbk(row.name), gbk(row.price), kPrefix + row.id, row.id});
  // Row order counts: rows must come out in the order the links appear on the page.
  EXPECT_EQ(result.rows, expected);
}

// The href has id=101 followed by "&amp;", and the name sits between line feeds. The first case
// shows the id stops at the ampersand and the name is read without those line feeds.
const std::string kOrdinaryItem =
    "<a target=\"_blank\" href=\"http://item.test/item.htm?id=101&amp;x=1\" class=\"permalink\" "
    "style=\"\">\n"
    "春季外套\n   </a>";

// Each label becomes the test-name suffix through CaseName. The cases show several rules: an
// ordinary link whose id runs to the closing quote is dropped; a price needs its trailing line
// feed; a shop street link needs two spaces before href; matching ignores letter case; and an
// empty id drops the row. They also show that prices pair with links by index, so a missing price
// leaves "" and surplus prices are ignored.
INSTANTIATE_TEST_SUITE_P(
    PatternPairs, ResultPageTest,
    ::testing::Values(
        PageCase{"ordinary_id_up_to_ampersand",
                 kOrdinaryItem + "<s>&yen;</s><strong>128.00</strong>\n" +
                     "<a target=\"_blank\" href=\"http://item.test/item.htm?id=102&x=2\" "
                     "class=\"permalink\" "
                     "style=\"\">\nPlain Shirt\n</a>&yen;</s><strong>9.90</strong>\n",
                 PageKind::ordinary,
                 {{"春季外套", "128.00", "101"}, {"Plain Shirt", "9.90", "102"}}},
        PageCase{"ordinary_link_ending_with_id_is_skipped",
                 "<a target=\"_blank\" href=\"http://item.test/item.htm?id=103\" "
                 "class=\"permalink\" style=\"\">\n"
                 "No Ampersand\n</a>&yen;</s><strong>1.00</strong>\n" +
                     kOrdinaryItem + "&yen;</s><strong>2.00</strong>\n",
                 PageKind::ordinary,
                 {{"春季外套", "2.00", "101"}}},
        PageCase{"ordinary_price_without_line_feed_is_not_a_price",
                 kOrdinaryItem + "&yen;</s><strong>5.00</strong> ",
                 PageKind::ordinary,
                 {{"春季外套", "", "101"}}},
        PageCase{"new_shop_id_group_1_name_group_2",
                 "<a class=\"item-name\" href=\"//item.test/item.htm?spm=a&id=201\" "
                 "target=\"_blank\">羊毛围巾</a>"
                 "<span class=\"c-price\">59.00</span>"
                 "<a class=\"item-name\" href=\"//item.test/item.htm?id=202\" "
                 "target=\"_blank\">Gloves</a>"
                 "<span class=\"c-price\">19.00</span>",
                 PageKind::newShop,
                 {{"羊毛围巾", "59.00", "201"}, {"Gloves", "19.00", "202"}}},
        PageCase{
            "shop_street_name_from_title_id_group_2",
            "<a title=\"真皮钱包\"  href=\"http://item.test/item.htm?id=301\" target=\"_blank\">"
            "<strong>88.00 元</strong>"
            "<a title=\"Belt\"  href=\"http://item.test/item.htm?id=302\" target=\"_blank\">"
            "<strong>35.50 元</strong>",
            PageKind::shopStreet,
            {{"真皮钱包", "88.00", "301"}, {"Belt", "35.50", "302"}}},
        PageCase{
            "shop_street_needs_two_spaces_before_href",
            "<a title=\"One Space\" href=\"http://item.test/item.htm?id=399\" target=\"_blank\">",
            PageKind::newShop,
            {}},
        PageCase{"new_shop_with_attributes_before_href_is_try_4",
                 "<a class=\"item-name\" data-spm=\"d1\" href=\"//item.test/item.htm?id=401\" "
                 "target=\"_blank\">"
                 "帆布包</a><span class=\"c-price\">45.00</span>",
                 PageKind::newShop,
                 {{"帆布包", "45.00", "401"}}},
        PageCase{"first_recognised_pair_wins",
                 "<a class=\"item-name\" href=\"//item.test/item.htm?id=501\" "
                 "target=\"_blank\">Later Kind</a>" +
                     kOrdinaryItem + "&yen;</s><strong>7.00</strong>\n",
                 PageKind::ordinary,
                 {{"春季外套", "7.00", "101"}}},
        PageCase{
            "tags_in_capitals_still_match",
            "<A CLASS=\"item-name\" HREF=\"//item.test/item.htm?ID=601\" TARGET=\"_blank\">Caps</A>"
            "<SPAN CLASS=\"c-price\">3.00</SPAN>",
            PageKind::newShop,
            {{"Caps", "3.00", "601"}}},
        PageCase{"fewer_prices_leave_price_empty",
                 "<a class=\"item-name\" href=\"?id=701\" target=\"_blank\">A</a><span "
                 "class=\"c-price\">1</span>"
                 "<a class=\"item-name\" href=\"?id=702\" target=\"_blank\">B</a>",
                 PageKind::newShop,
                 {{"A", "1", "701"}, {"B", "", "702"}}},
        PageCase{"prices_pair_by_position_extra_prices_ignored",
                 "<span class=\"c-price\">10</span><span class=\"c-price\">20</span>"
                 "<a class=\"item-name\" href=\"?id=801\" target=\"_blank\">A</a>"
                 "<span class=\"c-price\">30</span>",
                 PageKind::newShop,
                 {{"A", "10", "801"}}},
        PageCase{"empty_id_is_skipped",
                 "<a class=\"item-name\" href=\"?id=\" target=\"_blank\">Nothing</a>"
                 "<a class=\"item-name\" href=\"?id=902\" target=\"_blank\">Kept</a>",
                 PageKind::newShop,
                 {{"Kept", "", "902"}}},
        PageCase{"unrecognised_page_adds_nothing",
                 "<html><body>维护中</body></html>",
                 PageKind::newShop,
                 {}},
        PageCase{"empty_page_adds_nothing", "", PageKind::newShop, {}}),
    testing_support::CaseName());

// The same parser parses two pages in turn. The second page has no price, so an empty price proves
// parse carries no matches over from the first call.
TEST(ResultPageParserTest, ParsesTheNextPageWithFreshMatches) {
  ResultPageParser parser(kPrefix);
  std::string first =
      "<a class=\"item-name\" href=\"?id=1\" target=\"_blank\">A</a><span "
      "class=\"c-price\">5</span>";
  std::string second = "<a class=\"item-name\" href=\"?id=2\" target=\"_blank\">B</a>";
  ASSERT_EQ(parser.parse(first).rows.size(), 1u);
  const ResultPage page = parser.parse(second);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].price, "");  // the price of the previous page does not linger
}

// A page of `length` bytes that ends with `inner`, padded with ASCII in front.
std::string pageOfLength(std::size_t length, const std::string& inner) {
  // Requires length >= inner.size(). For example, length 10 with a 4-byte inner gives six 'x'
  // bytes followed by inner.
  std::string page = inner;
  page.insert(0, length - inner.size(), 'x');
  return page;
}

// The markers are converted once to GBK, because cutLargePage works on the raw GBK page.
const std::string kNextPage = gbk("下一页");
const std::string kToPage = gbk("到第");
// Characters whose bytes hold the marker's bytes across a character border:
// 0x81CF 0xC2D2 0xBBD2 0xB3A1 holds CF C2 D2 BB D2 B3 ("下一页"), and
// 0x81B5 0xBDB5 0xDAA1 holds B5 BD B5 DA ("到第").
const std::string kStraddlingNextPage = "\x81\xCF\xC2\xD2\xBB\xD2\xB3\xA1";
const std::string kStraddlingToPage = "\x81\xB5\xBD\xB5\xDA\xA1";

// One cut case: the page before cutting and the exact bytes expected after it.
struct CutCase {
  std::string label;
  std::string page;
  std::string kept;  // the whole page when it is to stay as it is
};

class CutLargePageTest : public ::testing::TestWithParam<CutCase> {};

// From the first "下一页" up to the next "到第", both found on whole
// characters; a page without "到第" is kept whole.
TEST_P(CutLargePageTest, KeepsWholeCharactersBetweenTheMarkers) {
  std::string page = GetParam().page;
  cutLargePage(page);
  EXPECT_EQ(page, GetParam().kept);
}

// Exactly kPageCutLength bytes, so it must pass through untouched even though it holds the first
// marker.
const std::string kLimitPage = pageOfLength(kPageCutLength, kNextPage + "<b>kept</b>");
// One byte over the limit but with no closing marker, so it is kept whole.
const std::string kOverPage = pageOfLength(kPageCutLength + 1, kNextPage + "<b>kept</b>");
// Appended after the closing marker to push short pages over the limit; the padding is then cut
// away.
const std::string kBigPadding(kPageCutLength, 'y');

// In the last case, the straddling byte runs before the real first marker are ignored, and the
// straddling run inside the kept text is not taken as the closing marker.
INSTANTIATE_TEST_SUITE_P(
    Pages, CutLargePageTest,
    ::testing::Values(
        CutCase{"page_of_exactly_the_limit_stays", kLimitPage, kLimitPage},
        CutCase{"one_byte_over_without_end_marker_is_kept_whole", kOverPage, kOverPage},
        CutCase{"one_byte_over_keeps_the_text_between_the_markers",
                pageOfLength(kPageCutLength + 1, kNextPage + "<items/>" + kToPage + "9" + kToPage),
                kNextPage + "<items/>"},
        CutCase{"without_first_marker_the_cut_starts_at_the_beginning",
                "<head>" + kToPage + kBigPadding, "<head>"},
        CutCase{"marker_bytes_across_characters_are_not_markers",
                kStraddlingNextPage + "<a/>" + kNextPage + "<items/>" + kStraddlingToPage +
                    "<more/>" + kToPage + kBigPadding,
                kNextPage + "<items/>" + kStraddlingToPage + "<more/>"}),
    testing_support::CaseName());

// The item before the first marker is dropped. The kPageCutLength spaces after the closing marker
// push the page over the limit, so parse applies the cut before matching.
TEST(CutLargePageTest, ItemsOutsideTheKeptTextAreNotRead) {
  const std::string item = "<a class=\"item-name\" href=\"?id=1\" target=\"_blank\">Outside</a>";
  const std::string kept = "<a class=\"item-name\" href=\"?id=2\" target=\"_blank\">Inside</a>";
  std::string page = item + kNextPage + kept + kToPage + std::string(kPageCutLength, ' ');
  ResultPageParser parser(kPrefix);
  const ResultPage result = parser.parse(page);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0].name, "Inside");
}

}  // namespace
}  // namespace tessaly
