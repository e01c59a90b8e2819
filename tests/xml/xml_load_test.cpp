/*
 * Tests how XmlTree::load turns bytes into numbered node records, checked through describeTree's
 * one-line form. An element gets its number when it closes, so children come before their parents
 * and the root is numbered last. Top-level elements have parent 0, and root names the last of
 * them. Further suites cover text and CDATA extraction, attribute parsing and the inputs that fail
 * and leave an empty tree. Others cover the placeholder marker for CDATA sections and the
 * conversion of UTF-8 text to GBK bytes.
 */
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "text/code_page.h"
#include "tree_description.h"
#include "xml/xml_tree.h"

namespace tessaly {
namespace {

using testing_support::describeTree;

struct LoadCase {
  const char* label;
  std::string bytes;
  bool loads;
  std::string tree;  // describeTree after the load
  // Passed as load's third argument. With 1, a < inside a quoted value stays part of the tag, but
  // a quote in text is also taken as opening a value.
  int quoteAwareSplit = 0;
};

class XmlLoadTest : public testing::TestWithParam<LoadCase> {};

TEST_P(XmlLoadTest, BuildsNumberedRecords) {
  XmlTree tree;
  // The second argument 0 leaves undeclared documents unconverted; the encoding cases below vary
  // it.
  EXPECT_EQ(tree.load(GetParam().bytes, 0, GetParam().quoteAwareSplit), GetParam().loads);
  EXPECT_EQ(describeTree(tree), GetParam().tree);
}

// What describeTree prints for a tree with no nodes.
const std::string kEmpty = "root=0";

// In the first case, a closes first and takes 1, b takes 2, the second a takes 3 and r takes 4, so
// r lists [1,2,3]. An unclosed outer element is dropped without a failure, leaving b at the top
// with parent 0. With two top-level elements, the last one is the root.
INSTANTIATE_TEST_SUITE_P(
    Numbering, XmlLoadTest,
    testing::Values(
        LoadCase{"numbered at completion", "<r><a>1</a><b/><a>2</a></r>", true,
                 "a^4'1' b^4 a^4'2' r^0[1,2,3] root=4"},
        LoadCase{
            "item answer",
            "<item_get_response><item><title>T</title><skus><sku><price>9.90</price></"
            "sku><sku><price>12.00</"
            "price></sku></skus></item></item_get_response>",
            true,
            "title^7'T' price^3'9.90' sku^6[2] price^5'12.00' sku^6[4] skus^7[3,5] item^8[1,6] "
            "item_get_response^0[7] root=8"},
        LoadCase{"unclosed outer element is dropped", "<a><b>t</b>", true, "b^0't' root=1"},
        LoadCase{"last top-level element is the root", "<a/><b/>", true, "a^0 b^0 root=2"},
        LoadCase{"declaration doctype and comment skipped",
                 "<?xml version=\"1.0\"?>\r\n<!DOCTYPE r>\r\n<!-- c -->\r\n<r/>", true,
                 "r^0 root=1"},
        LoadCase{"empty bytes", "", true, kEmpty},
        LoadCase{"whitespace only", " \t\r\n", true, kEmpty}),
    testing_support::CaseName());

// Text is kept byte for byte, except that whitespace-only text becomes empty, and entities are not
// decoded. Only text before the first child or comment is kept, and a CDATA section replaces any
// text around it. A section runs to the first ]]>, so an inner opener is just text. An
// unterminated section leaves the element with no text, yet the load still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlLoadTest,
    testing::Values(
        LoadCase{"text keeps its spaces", "<a> x </a>", true, "a^0' x ' root=1"},
        LoadCase{"whitespace-only text becomes empty", "<a>\r\n  \t</a>", true, "a^0 root=1"},
        LoadCase{"entities stay encoded", "<t>a &amp; b &lt;</t>", true,
                 "t^0'a &amp; b &lt;' root=1"},
        LoadCase{"text after an empty child is dropped", "<r><b/>tail</r>", true,
                 "b^2 r^0[1] root=2"},
        LoadCase{"text ends at a comment", "<a>x<!-- c -->y</a>", true, "a^0'x' root=1"},
        LoadCase{"cdata keeps markup", "<d><![CDATA[<p>hi</p>]]></d>", true,
                 "d^0'<p>hi</p>' root=1"},
        LoadCase{"cdata drops the text around it", "<d>x<![CDATA[y]]>z</d>", true, "d^0'y' root=1"},
        LoadCase{"cdata sections numbered in order",
                 "<r><a><![CDATA[1]]></a><b><![CDATA[2]]></b><c><![CDATA[3]]></c></r>", true,
                 "a^4'1' b^4'2' c^4'3' r^0[1,2,3] root=4"},
        LoadCase{"whitespace-only cdata becomes empty", "<a><![CDATA[ \r\n ]]></a>", true,
                 "a^0 root=1"},
        LoadCase{"cdata holding a cdata opener", "<a><![CDATA[x<![CDATA[y]]></a>", true,
                 "a^0'x<![CDATA[y' root=1"},
        LoadCase{"unterminated cdata ends the extraction", "<d><![CDATA[abc</d>", true,
                 "d^0 root=1"},
        LoadCase{"unterminated cdata after a complete one", "<r><a><![CDATA[1]]></a><![CDATA[x</r>",
                 true, "a^2'1' r^0[1] root=2"}),
    testing_support::CaseName());

// Values may be quoted or bare. Double quotes are removed, but single quotes stay part of the
// value. Only spaces separate attributes, so x=1\ty=2 is one value, while tabs and line breaks
// around = are allowed. Duplicate names are kept in order.
INSTANTIATE_TEST_SUITE_P(
    Attributes, XmlLoadTest,
    testing::Values(LoadCase{"spaces around equals and in quotes", "<a x = \"1 2\" y=3/>", true,
                             "a^0{x=1 2;y=3;} root=1"},
                    LoadCase{"tab and line break around equals", "<a x\t=\r\n\"v\"/>", true,
                             "a^0{x=v;} root=1"},
                    LoadCase{"tab does not separate attributes", "<a x=1\ty=2/>", true,
                             "a^0{x=1\ty=2;} root=1"},
                    LoadCase{"single quotes stay", "<a x='v'/>", true, "a^0{x='v';} root=1"},
                    LoadCase{"duplicate names kept in order", "<a k=\"1\" k=\"2\"></a>", true,
                             "a^0{k=1;k=2;} root=1"},
                    LoadCase{"space before the slash", "<r><b /></r>", true, "b^2 r^0[1] root=2"},
                    LoadCase{"double space between attributes", "<a x=1  y=2>t</a>", true,
                             "a^0't'{x=1;y=2;} root=1"},
                    LoadCase{"quote-aware split keeps < in values", "<a t=\"x<y\">1</a>", true,
                             "a^0'1'{t=x<y;} root=1", 1}),
    testing_support::CaseName());

// Every failure empties the tree, even when complete elements were read before the error. End tags
// must match with letter case, text may not follow an end tag inside an element, and a > in text
// fails the load.
INSTANTIATE_TEST_SUITE_P(
    Failures, XmlLoadTest,
    testing::Values(LoadCase{"attribute without equals", "<input disabled>", false, kEmpty},
                    LoadCase{"text after an end tag", "<r><a>1</a>tail</r>", false, kEmpty},
                    LoadCase{"mismatched end tag", "<a></b>", false, kEmpty},
                    LoadCase{"end tag without open element", "<r/></r>", false, kEmpty},
                    LoadCase{"end tag that is also empty", "<a></a/>", false, kEmpty},
                    LoadCase{"plain text", "plain text", false, kEmpty},
                    LoadCase{"text before the first tag", "junk<r/>", false, kEmpty},
                    LoadCase{"greater-than in text", "<a>1>2</a>", false, kEmpty},
                    LoadCase{"less-than in a value without quote-aware split", "<a t=\"x<y\">1</a>",
                             false, kEmpty},
                    LoadCase{"letter case of end tag", "<a></A>", false, kEmpty},
                    LoadCase{"quote in text hides the next tags from a quote-aware split",
                             "<r><a>\"</a><b>\"</b></r>", false, kEmpty, 1},
                    LoadCase{"failure after complete elements", "<r><a>1</a><b>2</b><c></r>", false,
                             kEmpty}),
    testing_support::CaseName());

// The failed load clears the CDATA list and the marker from the earlier load, not just its nodes.
TEST(XmlLoadTest, FailedLoadClearsThePreviousDocument) {
  XmlTree tree;
  ASSERT_TRUE(tree.load("<r><a><![CDATA[x]]></a></r>"));
  ASSERT_EQ(tree.cdata().size(), 1u);
  EXPECT_FALSE(tree.load("<r><a></b></r>"));
  EXPECT_EQ(describeTree(tree), kEmpty);
  EXPECT_TRUE(tree.cdata().empty());
  EXPECT_TRUE(tree.marker().empty());
}

TEST(XmlLoadTest, TextLookingLikeAPlaceholderStaysText) {
  // The placeholder marker is chosen so that it does not occur in the
  // document, so a text of the same shape is never taken for a section.
  const std::string document = "<r><a><![CDATA[1]]></a><b>@ABCDE,1.</b><c>@ZZZZZ,1.</c></r>";
  // Each of the 50 loads checks that its marker is six bytes long and absent from the document,
  // and that the look-alike texts come back unchanged.
  for (int i = 0; i < 50; ++i) {
    XmlTree tree;
    ASSERT_TRUE(tree.load(document));
    ASSERT_EQ(tree.marker().size(), 6u);
    EXPECT_EQ(document.find(tree.marker()), std::string::npos);
    EXPECT_EQ(describeTree(tree), "a^4'1' b^4'@ABCDE,1.' c^4'@ZZZZZ,1.' r^0[1,2,3] root=4");
  }
}

struct EncodingCase {
  const char* label;
  std::string bytes;  // the document around <t>
  int forceUtf8;
  std::string text;  // the text of t, as bytes
};

class XmlEncodingTest : public testing::TestWithParam<EncodingCase> {};

// getNode(0) gives the root record, which here is t itself.
TEST_P(XmlEncodingTest, ConvertsUtf8ToGbk) {
  XmlTree tree;
  ASSERT_TRUE(tree.load(GetParam().bytes, GetParam().forceUtf8));
  XmlNode record;
  ASSERT_TRUE(tree.getNode(0, record));
  EXPECT_EQ(record.text, GetParam().text);
}

const std::string kGbkBaobei = "\xB1\xA6\xB1\xB4";  // 宝贝

// Text is converted when the declaration says utf-8 in either letter case, with spaces around = or
// with either quote kind. With forceUtf8 set to 1, any document not declared gb2312 is converted
// too. CDATA content is converted as well. The three broken bytes give three ?, and a character
// with no GBK form gives one. In the last case a nul follows </t>; the converted text stops there,
// so <u> is never seen and the load succeeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEncodingTest,
    testing::Values(
        EncodingCase{"declared utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><t>宝贝</t>", 0,
                     kGbkBaobei},
        EncodingCase{"declared UTF-8 with spaces",
                     "<?xml version=\"1.0\" ENCODING = \"UTF-8\" ?><t>宝贝</t>", 0, kGbkBaobei},
        EncodingCase{"gb2312 is never converted",
                     "<?xml version=\"1.0\" encoding=\"gb2312\"?><t>宝贝</t>", 1, "宝贝"},
        EncodingCase{"no declaration", "<t>宝贝</t>", 0, "宝贝"},
        EncodingCase{"no declaration forced", "<t>宝贝</t>", 1, kGbkBaobei},
        EncodingCase{"other encoding", "<?xml encoding=\"gbk\"?><t>宝贝</t>", 0, "宝贝"},
        EncodingCase{"other encoding forced", "<?xml encoding=\"gbk\"?><t>宝贝</t>", 1, kGbkBaobei},
        EncodingCase{"single quotes", "<?xml version='1.0' encoding='utf-8'?><t>宝贝</t>", 0,
                     kGbkBaobei},
        EncodingCase{"single quotes gb2312", "<?xml encoding='gb2312'?><t>宝贝</t>", 1, "宝贝"},
        EncodingCase{"cdata converted too",
                     "<?xml encoding=\"utf-8\"?><t><![CDATA[<b>宝贝</b>]]></t>", 0,
                     "<b>" + kGbkBaobei + "</b>"},
        EncodingCase{"broken utf-8 becomes question marks",
                     "<?xml encoding=\"utf-8\"?><t>\xFF\xE5\xAE</t>", 0, "???"},
        EncodingCase{"character without gbk form", "<?xml encoding=\"utf-8\"?><t>a😀b</t>", 0,
                     "a?b"},
        EncodingCase{"converted text ends at the first nul", std::string("<t>x</t>\0<u>", 12), 1,
                     "x"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
