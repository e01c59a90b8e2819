/*
 * Tests the load limits on XmlTree. Each case loads the same bytes once without limits and once
 * with them. A document at a limit must load into the same tree as the unlimited load. A document
 * past a limit must fail, leave the tree empty and report which limit it crossed. Syntax errors
 * report malformed instead, and each load sets loadFailure afresh.
 */
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "tree_description.h"
#include "xml/xml_tree.h"

namespace tessaly {
namespace {

using testing_support::describeTree;

struct LimitCase {
  const char* label;
  std::string bytes;
  XmlLoadLimits limits;
  XmlLoadFailure failure;
};

class XmlLoadLimitsTest : public testing::TestWithParam<LimitCase> {};

// A document within the limits loads as it would without them; one past a
// limit leaves the tree empty and names the limit.
TEST_P(XmlLoadLimitsTest, LoadsWithinAndFailsPast) {
  // The unlimited load is the expected tree whenever the limited load should succeed.
  XmlTree unlimited;
  ASSERT_TRUE(unlimited.load(GetParam().bytes));
  XmlTree tree;
  tree.setLoadLimits(GetParam().limits);
  const bool within = GetParam().failure == XmlLoadFailure::none;
  EXPECT_EQ(tree.load(GetParam().bytes), within);
  EXPECT_EQ(tree.loadFailure(), GetParam().failure);
  EXPECT_EQ(describeTree(tree), within ? describeTree(unlimited) : "root=0");
}

const std::string kThreeElements = "<r><a/><b>t</b></r>";
const std::string kThreeAttributes = "<r x=\"1\"><a y=\"2\" z=\"3\"/></r>";
const std::string kTwoSections = "<r><a><![CDATA[1]]></a><b><![CDATA[2]]></b></r>";

// Counts cover the whole document. kThreeAttributes has 1 attribute on r and 2 on a, so a limit of
// 2 fails at a's tag although no tag has more than 2. The four opened but never closed a elements
// also exceed a limit of 3.
INSTANTIATE_TEST_SUITE_P(
    Limits, XmlLoadLimitsTest,
    testing::Values(
        LimitCase{"elements at the limit", kThreeElements, {.elements = 3}, XmlLoadFailure::none},
        LimitCase{"elements past the limit",
                  kThreeElements,
                  {.elements = 2},
                  XmlLoadFailure::tooManyElements},
        LimitCase{"unclosed elements count too",
                  "<a><a><a><a>",
                  {.elements = 3},
                  XmlLoadFailure::tooManyElements},
        LimitCase{
            "attributes at the limit", kThreeAttributes, {.attributes = 3}, XmlLoadFailure::none},
        LimitCase{"attributes past the limit in one tag",
                  kThreeAttributes,
                  {.attributes = 2},
                  XmlLoadFailure::tooManyAttributes},
        LimitCase{
            "sections at the limit", kTwoSections, {.cdataSections = 2}, XmlLoadFailure::none},
        LimitCase{"sections past the limit",
                  kTwoSections,
                  {.cdataSections = 1},
                  XmlLoadFailure::tooManyCdataSections}),
    testing_support::CaseName());

TEST(XmlLoadLimitsTest, SyntaxFailureIsMalformedAndTheNextLoadStartsClean) {
  XmlTree tree;
  // The element limit is loose enough that both failures below come from syntax, not from the
  // limit.
  tree.setLoadLimits({.elements = 10});
  EXPECT_FALSE(tree.load("<r><a></b></r>"));
  EXPECT_EQ(tree.loadFailure(), XmlLoadFailure::malformed);
  EXPECT_FALSE(tree.load("<r x=1 y></r>"));
  EXPECT_EQ(tree.loadFailure(), XmlLoadFailure::malformed);
  // A successful load resets loadFailure to none after the earlier failures.
  EXPECT_TRUE(tree.load(kThreeElements));
  EXPECT_EQ(tree.loadFailure(), XmlLoadFailure::none);
}

}  // namespace
}  // namespace tessaly
