/*
 * Tests XmlDocument, the path-addressed layer over a loaded tree. Each case loads bytes or creates
 * a root, then reads or edits through slash-separated paths made of names, @n positions or @#n
 * numbers. It then checks the answers or the written XML text. Several cases check what a miss
 * leaves behind: found flags set false, out-parameters cleared or left untouched depending on the
 * method, and no change to the written text. A failed load must leave every query answering empty,
 * as if nothing had been loaded.
 */
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/case_name.h"

namespace tessaly {
namespace {

// Its two sku elements differ only by price, so a wrong @1 or @2 position under skus shows up as
// the wrong price.
const std::string kItemAnswer =
    "<item_get_response><item><title>T</title><skus><sku><price>9.90</price></"
    "sku><sku><price>12.00</price></sku>"
    "</skus></item></item_get_response>";
// The two app elements differ only in their attribute values, so a read of @1/@2 can be told apart
// from a read of @1/@1.
const std::string kCredentials =
    "<apps><app appkey=\"k1\" appsecret=\"s1\"/><app appkey=\"k2\" appsecret=\"s2\"/></apps>";

struct TextCase {
  const char* label;
  std::string document;
  std::string path;
  std::string text;
};

class XmlDocumentTextTest : public testing::TestWithParam<TextCase> {};

// The load result is not checked, so the failed-load case also runs here and must answer an empty
// text.
TEST_P(XmlDocumentTextTest, AnswersTextOfPath) {
  XmlDocument document;
  document.loadBytes(GetParam().document);
  EXPECT_EQ(document.text(GetParam().path), GetParam().text);
}

// The @1/msg cases show one path serving both answer shapes, because @1 names whatever the root
// is. An element that has children answers empty text, not the text of its children.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDocumentTextTest,
    testing::Values(
        TextCase{"title", kItemAnswer, "item_get_response/item/title", "T"},
        TextCase{"second sku price", kItemAnswer, "item_get_response/item/skus/@2/price", "12.00"},
        TextCase{"element with children has no text", kItemAnswer, "item_get_response/item", ""},
        TextCase{"no msg in an item answer", kItemAnswer, "@1/msg", ""},
        TextCase{"msg of an error answer",
                 "<error_response><code>7</code><msg>x</msg></error_response>", "@1/msg", "x"},
        TextCase{"after a failed load", "<r><a></b></r>", "@1", ""}),
    testing_support::CaseName());

TEST(XmlDocumentTest, CountsChildrenAndReportsWhetherFound) {
  XmlDocument document;
  ASSERT_TRUE(document.loadBytes(kItemAnswer));
  bool found = false;
  // skus has two sku children. Asking for a third position answers 0 and clears found, so a zero
  // count alone cannot tell an empty element from a missing one.
  EXPECT_EQ(document.childCount("item_get_response/item/skus", &found), 2);
  EXPECT_TRUE(found);
  EXPECT_EQ(document.childCount("item_get_response/item/skus/@3", &found), 0);
  EXPECT_FALSE(found);
  std::int32_t count = 7;
  // tryChildCount overwrites the 7 with 0 even when the path misses.
  EXPECT_FALSE(document.tryChildCount("item_get_response/nothing", count));
  EXPECT_EQ(count, 0);
  // childNames replaces rather than appends: the stale entry is gone on success, and a miss leaves
  // the vector empty.
  std::vector<std::string> names{"stale"};
  EXPECT_TRUE(document.childNames("@1/item", names));
  EXPECT_EQ(names, (std::vector<std::string>{"title", "skus"}));
  EXPECT_FALSE(document.childNames("@1/x", names));
  EXPECT_TRUE(names.empty());
}

TEST(XmlDocumentTest, ReadsCredentialAttributes) {
  XmlDocument document;
  ASSERT_TRUE(document.loadBytes(kCredentials));
  EXPECT_EQ(document.childCount("@1"), 2);
  std::string value = "untouched";
  // Attribute names are matched with letter case. A miss by name or by path leaves the output
  // string as it was, unlike tryRootName and tryChildCount.
  EXPECT_TRUE(document.tryAttribute("@1/@2", "appsecret", value));
  EXPECT_EQ(value, "s2");
  value = "untouched";
  EXPECT_FALSE(document.tryAttribute("@1/@2", "appSecret", value));
  EXPECT_FALSE(document.tryAttribute("@1/@3", "appsecret", value));
  EXPECT_EQ(value, "untouched");
  std::vector<std::string> names;
  // Names come back in document order.
  EXPECT_TRUE(document.attributeNames("@1/@1", names));
  EXPECT_EQ(names, (std::vector<std::string>{"appkey", "appsecret"}));
  EXPECT_EQ(document.attributeCount("@1/@1"), 2);
}

TEST(XmlDocumentTest, FailedLoadAnswersEmptyEverywhere) {
  XmlDocument document;
  ASSERT_TRUE(document.loadBytes(kCredentials));
  // The second load fails, and the document it replaced is not kept, so every query below answers
  // as if nothing had been loaded.
  EXPECT_FALSE(document.loadBytes("<apps><app appkey></apps>"));
  std::string name = "x";
  // tryRootName clears its output when it fails.
  EXPECT_FALSE(document.tryRootName(name));
  EXPECT_EQ(name, "");
  bool found = true;
  EXPECT_EQ(document.rootName(&found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(document.childCount("@1", &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(document.attributeCount("@1/@1", &found), 0);
  EXPECT_FALSE(found);
  std::string value;
  EXPECT_FALSE(document.tryAttribute("@1/@1", "appkey", value));
  EXPECT_EQ(document.text("@#0"), "");
  EXPECT_EQ(document.toXmlBytes(), "");
  // Edits fail too, since there is no root to hold a child.
  EXPECT_FALSE(document.addChild("@1", "a", "b"));
}

struct CreateCase {
  const char* label;
  std::string rootName;
  bool created;
};

class XmlDocumentCreateTest : public testing::TestWithParam<CreateCase> {};

TEST_P(XmlDocumentCreateTest, RefusesUnusableRootNames) {
  XmlDocument document;
  ASSERT_TRUE(document.loadBytes("<old/>"));
  // A refused name leaves the loaded document in place, so the root is still old. Empty names, a
  // leading @ or <, and leading whitespace are all refused.
  EXPECT_EQ(document.create(GetParam().rootName), GetParam().created);
  EXPECT_EQ(document.rootName(), GetParam().created ? GetParam().rootName : "old");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDocumentCreateTest,
    testing::Values(CreateCase{"plain", "apps", true}, CreateCase{"empty", "", false},
                    CreateCase{"at sign", "@x", false}, CreateCase{"less-than", "<x", false},
                    CreateCase{"space", " x", false}, CreateCase{"tab", "\tx", false},
                    CreateCase{"line feed", "\nx", false},
                    CreateCase{"carriage return", "\rx", false}),
    testing_support::CaseName());

TEST(XmlDocumentTest, BuildsAndEditsADocument) {
  XmlDocument document;
  ASSERT_TRUE(document.create("apps"));
  // The root can be reached as @1 or by its name. The third argument is the new element's text;
  // here the second app's text "two" is later replaced by setText.
  EXPECT_TRUE(document.addChild("@1", "app", ""));
  EXPECT_TRUE(document.addChild("apps", "app", "two"));
  EXPECT_TRUE(document.addAttribute("@1/@1", "appkey", "k1"));
  // addAttribute appends even when the name already exists, giving two appkey entries.
  EXPECT_TRUE(document.addAttribute("@1/@1", "appkey", "k1b"));
  EXPECT_TRUE(document.addAttribute("@1/@1", "secret", "s1"));
  EXPECT_TRUE(document.setAttribute("@1/@1", "appkey", "K1"));
  // setAttribute only changes an existing attribute; it fails rather than add a missing one.
  EXPECT_FALSE(document.setAttribute("@1/@1", "missing", "v"));
  EXPECT_TRUE(document.renameAttribute("@1/@1", "secret", "appsecret"));
  // Only one appkey goes, the first, so the k1b duplicate survives into the output.
  EXPECT_TRUE(document.removeAttribute("@1/@1", "appkey"));
  // The second element has no attributes, so this removal fails.
  EXPECT_FALSE(document.removeAttribute("@1/@2", "appkey"));
  EXPECT_TRUE(document.renameElement("@1/@2", "spare"));
  EXPECT_TRUE(document.setText("@1/spare", "a<b"));
  // Text given through setText is written as a CDATA section, so its < needs no escaping.
  // renameAttribute keeps the attribute in its old position. An element with no content is written
  // as an open and close tag pair.
  EXPECT_EQ(
      document.toXmlBytes(),
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><apps><app appkey=\"k1b\" appsecret=\"s1\"></app>"
      "<spare><![CDATA[a<b]]></spare></apps>");
  EXPECT_TRUE(document.removeElement("@1/@1"));
  // Removing the root answers true yet leaves it in place, as the second output shows.
  EXPECT_TRUE(document.removeElement("@1"));
  EXPECT_EQ(
      document.toXmlBytes(),
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><apps><spare><![CDATA[a<b]]></spare></apps>");
}

TEST(XmlDocumentTest, EditsOfMissingPathsChangeNothing) {
  XmlDocument document;
  ASSERT_TRUE(document.loadBytes(kCredentials));
  const std::string before = document.toXmlBytes();
  // Each edit names a missing or unusable path: @3 of two children, a missing name, @0, @9, an
  // empty path and a leading slash.
  EXPECT_FALSE(document.addChild("@1/@3", "a", "b"));
  EXPECT_FALSE(document.addAttribute("@1/x", "a", "b"));
  EXPECT_FALSE(document.removeElement("@1/@0"));
  EXPECT_FALSE(document.removeAttribute("@1/@9", "appkey"));
  EXPECT_FALSE(document.renameElement("", "x"));
  EXPECT_FALSE(document.setText("/apps", "x"));
  EXPECT_FALSE(document.renameAttribute("@1/@3", "appkey", "x"));
  EXPECT_FALSE(document.setAttribute("@1/@3", "appkey", "x"));
  EXPECT_EQ(document.toXmlBytes(), before);
}

TEST(XmlDocumentTest, WritesXmlTextOfLoadedDocument) {
  XmlDocument document;
  // Loaded plain text stays plain, <b/> comes back as <b></b>, and every non-empty output starts
  // with the same gb2312 declaration.
  ASSERT_TRUE(document.loadBytes("<r><a k=\"v\">1</a><b/></r>"));
  EXPECT_EQ(document.toXmlBytes(),
            "<?xml version=\"1.0\" encoding=\"gb2312\"?><r><a k=\"v\">1</a><b></b></r>");
  ASSERT_TRUE(document.loadBytes("<d><![CDATA[<p>]]></d>"));
  EXPECT_EQ(document.toXmlBytes(),
            "<?xml version=\"1.0\" encoding=\"gb2312\"?><d><![CDATA[<p>]]></d>");
  // Empty bytes load successfully and write nothing, not even the declaration.
  ASSERT_TRUE(document.loadBytes(""));
  EXPECT_EQ(document.toXmlBytes(), "");
}

TEST(XmlDocumentTest, WritesDeeplyNestedDocumentWithoutRecursion) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  XmlDocument document;
  ASSERT_TRUE(document.loadBytes(deep));
  // The 39 extra bytes are the declaration <?xml version="1.0" encoding="gb2312"?>. The body
  // round-trips unchanged because the innermost element holds text, so no tag is shortened.
  // Writing and then removing all 100000 levels must both finish.
  EXPECT_EQ(document.toXmlBytes().size(), deep.size() + 39);
  EXPECT_TRUE(document.removeElement("@1/@1"));
  // removeElement drops the whole nested chain under the root, leaving the root with no children.
  EXPECT_EQ(document.childCount("@1"), 0);
}

TEST(XmlDocumentTest, SavesItsXmlText) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "xml_document_save";
  std::filesystem::create_directories(folder);
  XmlDocument document;
  ASSERT_TRUE(document.loadBytes(kCredentials));
  // saveFile writes exactly the toXmlBytes text.
  ASSERT_TRUE(document.saveFile(folder / "apps.xml"));
  {
    // Closed before the folder goes: Windows removes no open file.
    std::ifstream in(folder / "apps.xml", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, document.toXmlBytes());
  }
  // No apps.xml.part is left beside the target, and a target inside a missing folder fails.
  EXPECT_FALSE(std::filesystem::exists(folder / "apps.xml.part"));
  EXPECT_FALSE(document.saveFile(folder / "no such folder" / "apps.xml"));
  std::filesystem::remove_all(folder);
}

TEST(XmlDocumentTest, CopiedTreeIsIndependent) {
  XmlDocument document;
  ASSERT_TRUE(document.loadBytes(kCredentials));
  // copyTree returns a snapshot that the later setAttribute does not reach, so assignTree into
  // another document still reads k1.
  const XmlTree copy = document.copyTree();
  ASSERT_TRUE(document.setAttribute("@1/@1", "appkey", "changed"));
  XmlDocument other;
  other.assignTree(copy);
  std::string value;
  ASSERT_TRUE(other.tryAttribute("@1/@1", "appkey", value));
  EXPECT_EQ(value, "k1");
}

}  // namespace
}  // namespace tessaly
