/*
 * Tests path lookup on XmlTree, with the item answer loaded fresh for each case. A path is a
 * series of slash-separated steps starting at the root. A step is a child name, matched with
 * letter case and taking the first match; an @n position, counting children from 1; or an @#n node
 * number, which jumps straight to that node from anywhere. findNode answers the node number or -1.
 * nodePath builds the all-position path that findNode maps back to the same node.
 */
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "xml/xml_tree.h"

namespace tessaly {
namespace {

// Nodes: title 1, price 2, sku 3, price 4, sku 5, skus 6, item 7,
// item_get_response 8 (root).
const std::string kItemAnswer =
    "<item_get_response><item><title>T</title><skus><sku><price>9.90</price></"
    "sku><sku><price>12.00</price></sku>"
    "</skus></item></item_get_response>";

struct PathCase {
  const char* label;
  std::string path;
  std::int32_t node;  // what findNode answers
};

class XmlPathTest : public testing::TestWithParam<PathCase> {
 protected:
  // Loading in SetUp gives every case the numbering listed above kItemAnswer.
  void SetUp() override { ASSERT_TRUE(m_tree.load(kItemAnswer)); }
  XmlTree m_tree;
};

TEST_P(XmlPathTest, FindsNode) { EXPECT_EQ(m_tree.findNode(GetParam().path), GetParam().node); }

// A trailing slash is ignored, but a leading or doubled slash makes an empty step, and the lookup
// fails.
INSTANTIATE_TEST_SUITE_P(
    Names, XmlPathTest,
    testing::Values(PathCase{"names", "item_get_response/item/title", 1},
                    PathCase{"root by name", "item_get_response", 8},
                    PathCase{"first of two same names", "item_get_response/item/skus/sku/price", 2},
                    PathCase{"letter case counts", "Item_get_response/item/title", -1},
                    PathCase{"missing child", "item_get_response/item/msg", -1},
                    PathCase{"trailing slash ignored", "item_get_response/item/title/", 1},
                    PathCase{"leading slash is an empty step", "/item_get_response/item/title", -1},
                    PathCase{"empty step in the middle", "item_get_response//title", -1},
                    PathCase{"empty path", "", -1}, PathCase{"only a slash", "/", -1},
                    PathCase{"below a leaf", "item_get_response/item/title/x", -1}),
    testing_support::CaseName());

// A position is read from its leading digits, so @2x, @+2 and "@  2" all count as @2 and reach
// skus, node 6. A minus sign, no digits, 0 and a number too large all fail, and the first step may
// only be @1.
INSTANTIATE_TEST_SUITE_P(
    Positions, XmlPathTest,
    testing::Values(
        PathCase{"root as @1", "@1", 8}, PathCase{"positions only", "@1/@1/@1", 1},
        PathCase{"mixed", "@1/item/title", 1},
        PathCase{"second sku", "item_get_response/item/skus/@2/price", 4},
        PathCase{"position beyond the children", "item_get_response/item/skus/@3/price", -1},
        PathCase{"first step @2", "@2/item", -1}, PathCase{"@0", "@0", -1},
        PathCase{"@ alone", "@", -1}, PathCase{"@ alone later", "@1/@", -1},
        PathCase{"digits then letters", "@1/@1/@2x", 6}, PathCase{"plus sign", "@1/@1/@+2", 6},
        PathCase{"leading spaces", "@1/@1/@  2", 6}, PathCase{"minus sign", "@1/@1/@-1", -1},
        PathCase{"full-width digit", "@1/@1/@\xA3\xB2", 6},
        PathCase{"huge position", "@1/@1/@99999999999999999999999", -1}),
    testing_support::CaseName());

// @#0 stands for the root, but @#00 fails. Numbers past nodeCount, negative numbers and values
// beyond 32 bits fail rather than wrap. Steps after a number continue from that node.
INSTANTIATE_TEST_SUITE_P(
    Numbers, XmlPathTest,
    testing::Values(PathCase{"node number", "@#4", 4}, PathCase{"@#0 is the root", "@#0", 8},
                    PathCase{"@#0 then names", "@#0/item/title", 1},
                    PathCase{"number ignores the current node", "@1/@1/@#2", 2},
                    PathCase{"number then position", "@#6/@2", 5},
                    PathCase{"number beyond the nodes", "@#9", -1},
                    PathCase{"negative number", "@#-4", -1},
                    PathCase{"zero written otherwise", "@#00", -1}, PathCase{"no digits", "@#", -1},
                    PathCase{"letters", "@#x", -1}, PathCase{"full-width number", "@#\xA3\xB4", 4},
                    PathCase{"beyond 32 bits", "@#4294967300", -1}),
    testing_support::CaseName());

TEST(XmlPathTest, EmptyTreeFindsNothing) {
  XmlTree tree;
  for (const char* path : {"@1", "@#0", "@#1", "a", "@1/@1"})
    EXPECT_EQ(tree.findNode(path), -1) << path;
  // resolveStep with -1 resolves a first step. There @1 answers 0 even with no tree loaded, while
  // findNode still fails.
  EXPECT_EQ(tree.resolveStep(-1, "@1"), 0);
  EXPECT_EQ(tree.resolveStep(0, "a"), -1);
}

TEST(XmlPathTest, ResolveStepAnswersZeroForTheRoot) {
  XmlTree tree;
  ASSERT_TRUE(tree.load(kItemAnswer));
  // The root comes back as 0, not its number 8, and 0 then works as the current node for the next
  // step.
  EXPECT_EQ(tree.resolveStep(-1, "item_get_response"), 0);
  EXPECT_EQ(tree.resolveStep(-1, "@#0"), 0);
  EXPECT_EQ(tree.resolveStep(0, "item"), 7);
  EXPECT_EQ(tree.resolveStep(7, "@2"), 6);
  EXPECT_EQ(tree.resolveStep(99, "@1"), -1);
}

TEST(XmlPathTest, DeletedNodeIsNotFound) {
  XmlTree tree;
  ASSERT_TRUE(tree.load(kItemAnswer));
  // Removing sku 3 also removes its price 2, so @#2 fails and the name path now reaches the price
  // of the remaining sku.
  tree.removeNode(3);
  EXPECT_EQ(tree.findNode("@#2"), -1);
  EXPECT_EQ(tree.findNode("item_get_response/item/skus/sku/price"), 4);
}

struct NodePathCase {
  const char* label;
  std::int32_t node;
  std::string path;
};

class XmlNodePathTest : public testing::TestWithParam<NodePathCase> {};

TEST_P(XmlNodePathTest, GivesCanonicalPath) {
  XmlTree tree;
  ASSERT_TRUE(tree.load(kItemAnswer));
  EXPECT_EQ(tree.nodePath(GetParam().node), GetParam().path);
}

// Node 0 is taken as the root, and numbers outside the tree give an empty path.
INSTANTIATE_TEST_SUITE_P(Cases, XmlNodePathTest,
                         testing::Values(NodePathCase{"second price", 4, "@1/@1/@2/@2/@1"},
                                         NodePathCase{"title", 1, "@1/@1/@1"},
                                         NodePathCase{"root", 8, "@1"},
                                         NodePathCase{"zero", 0, "@1"},
                                         NodePathCase{"beyond the nodes", 9, ""},
                                         NodePathCase{"negative", -1, ""}),
                         testing_support::CaseName());

TEST(XmlNodePathTest, EveryNodeIsFoundAgainByItsPath) {
  XmlTree tree;
  // The two a and two d siblings check that nodePath tells same-named siblings apart, since a name
  // step reaches only the first.
  ASSERT_TRUE(tree.load("<r><a><b/><c><d/><d/></c></a><a/><e><f><g/></f></e></r>"));
  for (std::int32_t n = 1; n <= tree.nodeCount(); ++n)
    EXPECT_EQ(tree.findNode(tree.nodePath(n)), n) << n;
}

TEST(XmlNodePathTest, TopLevelElementOtherThanTheRootHasNoPath) {
  XmlTree tree;
  // Here a (node 2, holding x as node 1) is top-level but not the root, because b closes last;
  // neither a nor its child has a path.
  ASSERT_TRUE(tree.load("<a><x/></a><b/>"));
  EXPECT_EQ(tree.nodePath(2), "");
  EXPECT_EQ(tree.nodePath(1), "");
  EXPECT_EQ(tree.nodePath(3), "@1");
}

}  // namespace
}  // namespace tessaly
