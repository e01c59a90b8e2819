/*
 * Tests the editing side of XmlTree on small loaded trees: checking and naming nodes, removing
 * subtrees, creating nodes from a free list, moving a node among its siblings and changing only
 * the given parts of a record. It also tests editAttributes, the static helper that edits an
 * attribute list, or writes it out as text, according to a one-character operator.
 */
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "tree_description.h"
#include "xml/xml_tree.h"

namespace tessaly {
namespace {

using testing_support::describeTree;

// Nodes: b 1, c 2, a 3, d 4, r 5 (root).
const std::string kTree = "<r><a><b/><c/></a><d/></r>";

TEST(XmlTreeEditTest, ChecksNodes) {
  XmlTree tree;
  ASSERT_TRUE(tree.load(kTree));
  tree.removeNode(4);
  // checkNode answers 0 for the root asked by its number and 1 for other live nodes. It answers -1
  // for deleted and out-of-range nodes and for 0 itself, even though nodeName accepts 0 as the
  // root.
  const std::pair<std::int32_t, int> cases[] = {{-1, -1}, {0, -1}, {1, 1}, {3, 1},
                                                {4, -1},  {5, 0},  {6, -1}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(tree.checkNode(n), expected) << n;
  EXPECT_EQ(tree.nodeName(0), "r");
  EXPECT_EQ(tree.nodeName(4), "");
  XmlNode record;
  record.name = "kept";
  // A failed getNode leaves the record as it was.
  EXPECT_FALSE(tree.getNode(4, record));
  EXPECT_EQ(record.name, "kept");
}

TEST(XmlTreeEditTest, RemovesSubtreeAndReusesNumbersInOrder) {
  XmlTree tree;
  ASSERT_TRUE(tree.load(kTree));
  // The free list holds the removed node first, then its descendants b and c. createNode takes
  // numbers from its front, so 3 and then 1 are reused while nodeCount stays 5.
  tree.removeNode(3);
  EXPECT_EQ(tree.freeList(), (std::vector<std::int32_t>{3, 1, 2}));
  EXPECT_EQ(describeTree(tree), "- - - d^5 r^0[4] root=5");
  // createNode(0) hangs a nameless node under the root, after d; createNode(3) then nests another
  // under that one.
  EXPECT_EQ(tree.createNode(0), 3);
  EXPECT_EQ(tree.createNode(3), 1);
  EXPECT_EQ(describeTree(tree), "^3 - ^5[1] d^5 r^0[4,3] root=5");
  EXPECT_EQ(tree.nodeCount(), 5);
  // Removing the root, by its number or by 0, does nothing, so checkNode(5) still answers 0.
  tree.removeNode(5);
  tree.removeNode(0);
  EXPECT_EQ(tree.checkNode(5), 0);
}

TEST(XmlTreeEditTest, CreatesNodes) {
  XmlTree tree;
  // With no tree, creating under the root fails. A parent number past the tree also fails, and
  // with an empty free list a new number, 6, is added.
  EXPECT_EQ(tree.createNode(0), -1);
  ASSERT_TRUE(tree.load(kTree));
  EXPECT_EQ(tree.createNode(9), -1);
  EXPECT_EQ(tree.createNode(4), 6);
  // Called with no parent, createNode starts a new tree holding only a nameless root, numbered 1.
  EXPECT_EQ(tree.createNode(), 1);
  EXPECT_EQ(describeTree(tree), "^0 root=1");
}

struct OffsetCase {
  const char* label;
  std::int32_t node;
  std::int32_t offset;
  std::string children;  // the root's children afterwards
};

class XmlTreeOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(XmlTreeOffsetTest, MovesAmongSiblings) {
  XmlTree tree;
  // The nodes are a 1, b 2, c 3 and r 4.
  ASSERT_TRUE(tree.load("<r><a/><b/><c/></r>"));
  XmlNodeChange change;
  change.offset = GetParam().offset;
  EXPECT_TRUE(tree.setNode(GetParam().node, change));
  XmlNode root;
  ASSERT_TRUE(tree.getNode(0, root));
  std::string children;
  for (std::int32_t child : root.children) children += std::to_string(child);
  EXPECT_EQ(children, GetParam().children);
}

// The offset moves the node that many places among its siblings. A move that would leave the list
// keeps the order unchanged rather than stopping at an end. The root cannot move, yet setNode
// still answers true.
INSTANTIATE_TEST_SUITE_P(Cases, XmlTreeOffsetTest,
                         testing::Values(OffsetCase{"one on", 1, 1, "213"},
                                         OffsetCase{"two back", 3, -2, "321"},
                                         OffsetCase{"zero", 2, 0, "123"},
                                         OffsetCase{"past the end", 2, 2, "123"},
                                         OffsetCase{"before the start", 1, -1, "123"},
                                         OffsetCase{"root does not move", 4, 1, "123"},
                                         OffsetCase{"root as zero", 0, -1, "123"}),
                         testing_support::CaseName());

TEST(XmlTreeEditTest, SetsOnlyTheGivenParts) {
  XmlTree tree;
  ASSERT_TRUE(tree.load("<r><a k=\"v\">t</a></r>"));
  // Only the fields set in a change are applied. The new text keeps a's attribute, and the second
  // change renames the root and replaces its attributes while its children stay.
  XmlNodeChange change;
  change.text = "u";
  EXPECT_TRUE(tree.setNode(1, change));
  change = {};
  change.name = "s";
  change.attributes = std::vector<XmlAttribute>{{"x", "1"}, {"y", "2"}};
  EXPECT_TRUE(tree.setNode(0, change));
  // Node 3 is past the tree's two nodes.
  EXPECT_FALSE(tree.setNode(3, change));
  EXPECT_EQ(describeTree(tree), "a^2'u'{k=v;} s^0[1]{x=1;y=2;} root=2");
}

struct EditCase {
  const char* label;
  char op;
  std::string text;
  std::string attributes;  // name=value; pairs afterwards
};

class XmlEditAttributesTest : public testing::TestWithParam<EditCase> {};

TEST_P(XmlEditAttributesTest, EditsList) {
  std::vector<XmlAttribute> list{{"a", "1"}, {"b", "2"}, {"a", "3"}};
  std::string text = GetParam().text;
  XmlTree::editAttributes(list, GetParam().op, text);
  std::string result;
  for (const XmlAttribute& attribute : list) result += attribute.name + "=" + attribute.value + ";";
  EXPECT_EQ(result, GetParam().attributes);
}

// '+' appends the name=value tokens split on spaces, allows spaces around =, keeps quotes and
// skips tokens without =. '-' removes every attribute with a listed name, and '%' sets every
// attribute with that name. '<' replaces the whole list, and any other operator changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, XmlEditAttributesTest,
                         testing::Values(EditCase{"append keeps quotes", '+',
                                                  "c = \"4\" skipped d=5 ",
                                                  "a=1;b=2;a=3;c=\"4\";d=5;"},
                                         EditCase{"remove every named", '-', "a= x=", "b=2;"},
                                         EditCase{"set every named", '%', "a=9", "a=9;b=2;a=9;"},
                                         EditCase{"replace", '<', "z=0", "z=0;"},
                                         EditCase{"unknown operator", '?', "z=0", "a=1;b=2;a=3;"}),
                         testing_support::CaseName());

TEST(XmlEditAttributesTest, WritesListIntoText) {
  std::vector<XmlAttribute> list{{"a", "1"}, {"b", "x y"}};
  std::string text = "old";
  // With '>', the list is written into the text, replacing what was there. Each attribute is
  // preceded by a space and has its value in double quotes.
  XmlTree::editAttributes(list, '>', text);
  EXPECT_EQ(text, " a=\"1\" b=\"x y\"");
}

}  // namespace
}  // namespace tessaly
