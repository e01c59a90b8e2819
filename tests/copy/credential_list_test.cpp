/*
 * Tests two things: how CredentialList::fromXml reads credential sets from an XML body, and how
 * queryWithRotation moves a CredentialCursor through a list while queries are refused. The parse
 * cases compare the sets read with the sets expected, in order. The rotation cases record each set
 * a query uses and count the pipeline callbacks, then compare these with the table.
 */
#include "api/credential_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"

namespace tessaly {

// gtest calls this to print a CredentialSet in failure messages, so a mismatch shows key and
// secret instead of raw bytes.
void PrintTo(const CredentialSet& set, std::ostream* out) {
  *out << "{" << set.appKey << ", " << set.appSecret << "}";
}

namespace {

struct ParseCase {
  std::string label;
  std::string body;
  std::vector<CredentialSet> expected;
};

class CredentialParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CredentialParseTest, ReadsSetsInFileOrder) {
  EXPECT_EQ(CredentialList::fromXml(GetParam().body).sets(), GetParam().expected);
}

// Only the appkey and appsecret attributes count, whatever the element names. In the declaration
// case, the expected key's bytes differ from the body's, so parsing converts attribute text rather
// than copying it. Empty or non-XML bodies give no sets.
INSTANTIATE_TEST_SUITE_P(
    Files, CredentialParseTest,
    ::testing::Values(
        ParseCase{"three_sets",
                  "<apps><app appkey=\"k1\" appsecret=\"s1\"/><app appkey=\"k2\" appsecret=\"s2\"/>"
                  "<app appkey=\"k3\" appsecret=\"s3\"/></apps>",
                  {{"k1", "s1"}, {"k2", "s2"}, {"k3", "s3"}}},
        ParseCase{"names_text_and_other_attributes_ignored",
                  "<?xml version=\"1.0\"?><list><a note=\"x\" appsecret=\"s\" appkey=\"k\">t</a>"
                  "<b appkey=\" k2 \" appsecret=\"\"/></list>",
                  {{"k", "s"}, {" k2 ", ""}}},
        ParseCase{"missing_secret_reads_empty", "<apps><app appkey=\"k1\"/></apps>", {{"k1", ""}}},
        ParseCase{"utf8_byte_order_mark",
                  "\xEF\xBB\xBF<apps><app appkey=\"k1\" appsecret=\"s1\"/></apps>",
                  {{"k1", "s1"}}},
        ParseCase{"byte_order_mark_and_declaration",
                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                  "<apps><app appkey=\"k\xE4\xB8\x80\" appsecret=\"s\"/></apps>",
                  {{"k\xD2\xBB", "s"}}},
        ParseCase{"no_children", "<apps></apps>", {}}, ParseCase{"empty_body", "", {}},
        ParseCase{"not_xml", "<html><body>502 Bad Gateway", {}}),
    testing_support::CaseName());

// advance returns the set at the cursor and moves on, wrapping from the last set back to the
// first; each cursor keeps its own position.
TEST(CredentialCursorTest, WalksTheListInCircles) {
  const CredentialList list({{"k1", "s1"}, {"k2", "s2"}, {"k3", "s3"}});
  CredentialCursor first(list);
  CredentialCursor second(list);
  std::vector<std::string> used;
  for (int item = 0; item < 5; ++item) used.push_back(first.advance().appKey);
  EXPECT_EQ(used, (std::vector<std::string>{"k1", "k2", "k3", "k1", "k2"}));
  EXPECT_EQ(second.advance().appKey, "k1");  // positions are each worker's own
}

// One item's queries: which sets are asked, what the pipeline is told and
// where the cursor stays.
struct RotationCase {
  std::string label;
  int listSize;
  int startPosition;
  std::vector<bool> refusals;  // answer of each query in turn
  // Keys of the sets queried, in order; keys are 1-based while positions are 0-based.
  std::vector<int> setsUsed;
  int furtherQueries;
  int givenUp;
  int endPosition;
};

class RotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTest, MovesOnWhileRefused) {
  const RotationCase& c = GetParam();
  std::vector<CredentialSet> sets;
  for (int i = 1; i <= c.listSize; ++i) sets.push_back({std::to_string(i), "s"});
  const CredentialList list(sets);
  CredentialCursor cursor(list);
  while (cursor.position() != c.startPosition) cursor.advance();

  std::vector<int> used;
  int afterFurther = 0;
  int givenUp = 0;
  CredentialRotation steps;
  steps.queryRefused = [&](const CredentialSet& set) {
    used.push_back(std::stoi(set.appKey));
    // Queries beyond the listed refusals count as answered.
    return used.size() <= c.refusals.size() && c.refusals[used.size() - 1];
  };
  steps.afterFurtherQuery = [&] { ++afterFurther; };
  steps.afterAllRefused = [&] {
    EXPECT_EQ(cursor.position(), 0);
    ++givenUp;
  };

  // Returns the number of queries after the first. With every set refused (list 3, start 0), keys
  // 1, 2, 3 and 1 again are tried: 3 further queries, one give-up, and the cursor ends at 0.
  EXPECT_EQ(queryWithRotation(cursor, steps), c.furtherQueries);
  EXPECT_EQ(used, c.setsUsed);
  EXPECT_EQ(afterFurther, c.furtherQueries);
  EXPECT_EQ(givenUp, c.givenUp);
  EXPECT_EQ(cursor.position(), c.endPosition);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RotationTest,
    ::testing::Values(
        RotationCase{"answered_at_once", 3, 0, {false}, {1}, 0, 0, 1},
        RotationCase{"one_set_refused_twice", 1, 0, {true, true}, {1, 1}, 1, 1, 0},
        RotationCase{"one_set_answers_on_retry", 1, 0, {true, false}, {1, 1}, 1, 0, 1},
        RotationCase{"third_set_answers", 3, 1, {true, true, false}, {2, 3, 1}, 2, 0, 1},
        RotationCase{"every_set_refused", 3, 0, {true, true, true, true}, {1, 2, 3, 1}, 3, 1, 0},
        RotationCase{
            "last_further_query_answers", 3, 2, {true, true, true, false}, {3, 1, 2, 3}, 3, 0, 3}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
