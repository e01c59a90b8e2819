/*
 * Tests readPageInfo, which takes the page-number text from the first layout in the layout table
 * whose start and end markers enclose non-empty text. It also checks that the table holds one row
 * per layout and that pageLayoutRow finds that row.
 */
#include "collect/page_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/case_name.h"

namespace tessaly {
namespace {

struct PageInfoCase {
  std::string label;
  std::string page;
  std::string info;
};

class PageInfoTest : public ::testing::TestWithParam<PageInfoCase> {};

TEST_P(PageInfoTest, FirstLayoutWhoseMarkersFindTextWins) {
  // The span layout comes before the bold one in the table, so it wins even when the bold marker
  // appears earlier in the page; markers match in any letter case.
  EXPECT_EQ(readPageInfo(GetParam().page), GetParam().info);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PageInfoTest,
    ::testing::Values(
        PageInfoCase{"span", "<span class=\"page-info\">2/9</span>", "2/9"},
        PageInfoCase{"bold", "<b class=\"ui-page-s-len\">1/4</b>", "1/4"},
        PageInfoCase{"span_before_bold_whatever_the_page_order",
                     "<b class=\"ui-page-s-len\">1/4</b><span class=\"page-info\">2/9</span>",
                     "2/9"},
        PageInfoCase{"empty_span_falls_back_to_bold",
                     "<span class=\"page-info\"></span><b class=\"ui-page-s-len\">1/4</b>", "1/4"},
        PageInfoCase{"markers_ignore_letter_case", "<SPAN CLASS=\"PAGE-INFO\">3/5</SPAN>", "3/5"},
        PageInfoCase{"neither", "<div>1/4</div>", ""}),
    testing_support::CaseName());

TEST(PageLayoutTableTest, EveryLayoutHasOneRowWithItsGroups) {
  std::set<PageLayout> seen;
  for (const PageLayoutRow& row : pageLayouts()) {
    EXPECT_TRUE(seen.insert(row.layout).second) << "a layout with two rows";
    // Compared by address: pageLayoutRow must return the table's own row.
    EXPECT_EQ(&pageLayoutRow(row.layout), &row);
    EXPECT_NE(row.idGroup, row.nameGroup);
    EXPECT_FALSE(row.pageInfoStart.empty());
    EXPECT_FALSE(row.pageInfoEnd.empty());
  }
}

}  // namespace
}  // namespace tessaly
