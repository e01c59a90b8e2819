/*
 * Tests how item names taken from a page are made ready for the list: HTML entities are decoded
 * and no "||" may remain. It also tests that dropRepeatedIds keeps the first row of each id. Every
 * name is written with listFileText and parsed back, which gives one row only if the name holds no
 * separator.
 */
#include "collect/list_item_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/list_file.h"
#include "collect_fakes.h"
#include "shared/list_file_text.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using testing_support::gbk;

struct ItemTextCase {
  std::string label;
  std::string page;  // GBK
  std::string listed;
};

class ListItemTextTest : public ::testing::TestWithParam<ItemTextCase> {};

// Every name goes through the list file and must come back as one field.
TEST_P(ListItemTextTest, DecodesEntitiesAndNeverHoldsTheSeparator) {
  const ItemTextCase& c = GetParam();
  const std::string listed = listItemText(c.page);
  EXPECT_EQ(listed, c.listed);
  const ListFileRows read =
      parseListFile(listFileText({{listed, "9.90", "http://item.test/item.htm?id=9001", "9001"}}));
  ASSERT_EQ(read.rows.size(), 1u);
  EXPECT_EQ(read.rows[0].name, listed);
  EXPECT_EQ(read.rows[0].id, "9001");
}

// A bar that would follow another bar becomes a blank, as "a||b||c" gives "a| b| c". A bar at the
// end also becomes a blank, so it cannot join the following separator. A second byte equal to a
// bar counts as one: after 東 the next bar is replaced, and a name ending in 東 gets a blank
// appended. Entities that are unknown, malformed, too large or impossible to hold stay as written,
// while &#21; decodes to byte 0x15.
INSTANTIATE_TEST_SUITE_P(
    Names, ListItemTextTest,
    ::testing::Values(
        ItemTextCase{"plain", gbk("连衣裙 2013"), gbk("连衣裙 2013")},
        ItemTextCase{"named_entities", "A&amp;B &lt;C&gt; &quot;D&quot; &#39;E&apos;&nbsp;F",
                     "A&B <C> \"D\" 'E' F"},
        ItemTextCase{"numeric_entities", "&#36830;&#x8863;&#21;x", gbk("连衣") + "\x15x"},
        ItemTextCase{"unknown_broken_and_unholdable_entities_stay",
                     "&copy; &#xZZ; &#99999999999; &#x1F600; &",
                     "&copy; &#xZZ; &#99999999999; &#x1F600; &"},
        ItemTextCase{"one_bar_stays", "a|b", "a|b"},
        ItemTextCase{"double_bar", "a||b||c", "a| b| c"},
        ItemTextCase{"entity_bars", "a&#124;&#124;b", "a| b"},
        ItemTextCase{"bar_at_the_end", "ab|", "ab "},
        // 東 is 96 7C: its second byte is a bar.
        ItemTextCase{"bar_after_a_second_byte", "\x96\x7C|x", "\x96\x7C x"},
        ItemTextCase{"second_byte_bar_at_the_end", "x\x96\x7C", "x\x96\x7C "}),
    testing_support::CaseName());

TEST(DropRepeatedIdsTest, KeepsTheFirstRowOfEachId) {
  std::vector<ItemListRow> rows = {{"a", "1", "u1", "1"},       {"b", "2", "u2", "2"},
                                   {"a again", "1", "u1", "1"}, {"c", "3", "u3", "3"},
                                   {"b again", "2", "u2", "2"}, {"a thrice", "", "u1", "1"}};
  // Returns the number of rows removed, 3 here, and keeps the first row of each id in its original
  // order.
  EXPECT_EQ(dropRepeatedIds(rows), 3u);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "a");
  EXPECT_EQ(rows[1].name, "b");
  EXPECT_EQ(rows[2].name, "c");
}

}  // namespace
}  // namespace tessaly
