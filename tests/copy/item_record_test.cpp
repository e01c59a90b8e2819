/*
 * Checks how an item record is filled from an XML answer and rewritten by copy options, and pins
 * the title, description and approve-status helpers those steps use. Each record test reads a
 * fixture as raw bytes into an XmlDocument and runs the basic-information step, then the
 * description step, through recordOf. It then converts every string field from GBK to UTF-8 with
 * utf8, so expectations are written as plain text. The helper tests go the other way: UTF-8 inputs
 * and replacement pairs are converted to GBK before the call, and the result is converted back.
 */
#include "copy/item_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/case_name.h"
#include "text/code_page.h"
#include "xml/xml_document.h"

namespace tessaly {

// Lets gtest print a failing ItemRecord comparison. It is found by argument-dependent lookup
// because it sits in the record's namespace, and it shows only a selection of fields, ending in
// "...".
void PrintTo(const ItemRecord& r, std::ostream* out) {
  *out << "{title=" << r.title << " price=" << r.price << " freight_payer=" << r.freight_payer
       << " props=" << r.props << " approve_status=" << r.approve_status
       << " has_warranty=" << r.has_warranty << " skuProps=" << r.skuProps
       << " property_alias=" << r.property_alias << " desc=" << r.desc << " ...}";
}

namespace {

// The file is read in binary so the GBK bytes reach loadBytes unchanged. A failed load is a
// non-fatal failure that names the fixture, and the document is returned anyway, so the test still
// reaches its own expectations.
XmlDocument loadFixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(TESSALY_COPY_FIXTURES) / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  XmlDocument document;
  EXPECT_TRUE(document.loadBytes(bytes.str())) << name;
  return document;
}

// Both steps fill one record with one set of options. The item id "12345" is what reappears as
// num_id, and a picture set beforehand that is still "kept" afterwards shows that neither step
// wrote it.
ItemRecord recordOf(const XmlDocument& answer, const CopyOptionValues& values) {
  MemoryCopyOptions options(values);
  ItemRecord record;
  record.picture = "kept";  // the picture step owns this field
  fillBasicInformation(record, answer, "12345", options);
  fillDescription(record, answer, options);
  return record;
}

// The record in UTF-8, so expectations read as text.
ItemRecord utf8(ItemRecord r) {
  // Each string field is converted in place through a pointer; the problems list is not part of
  // this loop. A string field added to ItemRecord but left off this list would compare its GBK
  // bytes against UTF-8 expectations.
  for (std::string* field : {&r.num_id,
                             &r.title,
                             &r.cid,
                             &r.seller_cids,
                             &r.state,
                             &r.city,
                             &r.price,
                             &r.num,
                             &r.valid_thru,
                             &r.freight_payer,
                             &r.ems_fee,
                             &r.express_fee,
                             &r.post_fee,
                             &r.list_time,
                             &r.props,
                             &r.modified,
                             &r.approve_status,
                             &r.has_warranty,
                             &r.skuProps,
                             &r.input_pids,
                             &r.input_str,
                             &r.outer_id,
                             &r.property_alias,
                             &r.desc,
                             &r.picture}) {
    *field = gbkToUtf8(*field);
  }
  return r;
}

TEST(ItemRecordTest, FullAnswerFillsEveryField) {
  ItemRecord expected;
  expected.num_id = "12345";
  expected.title = "東京 億 杯 子 ";
  expected.cid = "50010850";
  expected.seller_cids = ",123,456,";
  expected.state = "浙江";
  expected.city = "杭州";
  expected.price = "99.00";
  expected.num = "30";
  expected.valid_thru = "14";
  expected.freight_payer = "seller";  // the layout codes it in the row
  expected.ems_fee = "20.00";
  expected.express_fee = "15.00";
  expected.post_fee = "10.00";
  expected.list_time = "2013-05-01 09:05:00";
  expected.props = "1627207:28320;20509:28383;";
  expected.modified = "2013-05-02 10:00:00";
  expected.approve_status = "200";
  expected.has_warranty = "1";
  expected.skuProps = "10:5::1:2;12:3:A1:1:3;;";
  expected.input_pids = "20000";
  expected.input_str = "品牌";
  expected.outer_id = "OUT-1";
  expected.property_alias = "1627207:28320:深红;";
  // The full-width comma and the doubled quotes are the forms cleanDescription produces, as its
  // cases further down show.
  expected.desc = "<p>好，货</p><IMG src=\"\"http://img.localhost/a.jpg\"\"> endline2";
  expected.picture = "kept";
  EXPECT_EQ(utf8(recordOf(loadFixture("full_item.xml"), {})), expected);
}

// The option-dependent fields of one answer under changing options. The
// package format leaves the record as it is: the freight payer stays as the
// answer gives it, for the layout to code.
struct OptionCase {
  std::string label;
  std::string fixture;
  CopyOptionValues options;
  std::string price;
  std::string skuProps;
  std::string freightPayer;
  std::string num;
  bool refused = false;  // the record names a problem
};

class ItemRecordOptionTest : public ::testing::TestWithParam<OptionCase> {};

// Only the fields that options can change are compared, plus whether any problem was recorded; the
// count and wording of problems are not checked here.
TEST_P(ItemRecordOptionTest, RewritesPricesStockAndCodes) {
  const OptionCase& c = GetParam();
  const ItemRecord record = utf8(recordOf(loadFixture(c.fixture), c.options));
  EXPECT_EQ(record.price, c.price);
  EXPECT_EQ(record.skuProps, c.skuProps);
  EXPECT_EQ(record.freight_payer, c.freightPayer);
  EXPECT_EQ(record.num, c.num);
  EXPECT_EQ(!record.problems.empty(), c.refused);
}

// Keeps the percent and the decimal places as text, so a case can pass text that is not a number;
// the package format defaults to assistant5.
CopyOptionValues adjusted(std::string percent, std::string decimals,
                          PackageFormat format = PackageFormat::assistant5) {
  CopyOptionValues values;
  values.priceAdjust = true;
  values.pricePercent = std::move(percent);
  values.priceDecimals = std::move(decimals);
  values.packageFormat = format;
  return values;
}

// The cases show the stock text reaching only the second slot of each SKU entry, while num stays
// "30".
CopyOptionValues uniform(std::string stock) {
  CopyOptionValues values;
  values.uniformStock = true;
  values.stockValue = std::move(stock);
  return values;
}

CopyOptionValues format(PackageFormat packageFormat) {
  CopyOptionValues values;
  values.packageFormat = packageFormat;
  return values;
}

// Worked numbers: 99.00 at 120% is 118.80, shown as "118.8", and SKU prices 10 and 12 become 12
// and 14.4, each adjusted once. At 33.333%, 12 gives 3.99996, which is "4" at two places, and 10
// gives 3.3333, which is "3.33", "3.3" or "3" by places. At 0.04% the item's 99 gives 0.0396, so
// "0.04", but SKU 10 gives 0.004, so "0", which is refused. Places "two" and percent "0" are
// refused and leave prices as they were.
INSTANTIATE_TEST_SUITE_P(
    Options, ItemRecordOptionTest,
    ::testing::Values(
        OptionCase{"format5_untouched", "full_item.xml", format(PackageFormat::assistant5), "99.00",
                   "10:5::1:2;12:3:A1:1:3;;", "seller", "30"},
        OptionCase{"format4_untouched", "full_item.xml", format(PackageFormat::assistant4), "99.00",
                   "10:5::1:2;12:3:A1:1:3;;", "seller", "30"},
        OptionCase{"adjust_item_and_each_sku_once", "full_item.xml",
                   adjusted("120", "", PackageFormat::assistant4), "118.8",
                   "12:5::1:2;14.4:3:A1:1:3;;", "seller", "30"},
        OptionCase{"uniform_stock_only_in_skus", "full_item.xml", uniform("100"), "99.00",
                   "10:100::1:2;12:100:A1:1:3;;", "seller", "30"},
        OptionCase{"uniform_stock_with_blanks_refused", "full_item.xml", uniform(" 7 "), "99.00",
                   "10: 7 ::1:2;12: 7 :A1:1:3;;", "seller", "30", true},
        OptionCase{"empty_places_round_to_two", "full_item.xml", adjusted("33.333", ""), "33",
                   "3.33:5::1:2;4:3:A1:1:3;;", "seller", "30"},
        OptionCase{"one_place", "full_item.xml", adjusted("33.333", "1"), "33",
                   "3.3:5::1:2;4:3:A1:1:3;;", "seller", "30"},
        OptionCase{"zero_places", "full_item.xml", adjusted("33.333", "0"), "33",
                   "3:5::1:2;4:3:A1:1:3;;", "seller", "30"},
        OptionCase{"places_not_a_number_refused", "full_item.xml", adjusted("33.333", "two"),
                   "99.00", "10:5::1:2;12:3:A1:1:3;;", "seller", "30", true},
        OptionCase{"percent_zero_refused", "full_item.xml", adjusted("0", ""), "99.00",
                   "10:5::1:2;12:3:A1:1:3;;", "seller", "30", true},
        OptionCase{"sku_price_below_a_cent_refused", "full_item.xml", adjusted("0.04", ""), "0.04",
                   "0:5::1:2;0:3:A1:1:3;;", "seller", "30", true},
        OptionCase{"empty_price_adjusted_is_zero_and_refused", "sparse_item.xml",
                   adjusted("120", ""), "0", ";", "buyer", "", true},
        OptionCase{"sparse_format4_untouched", "sparse_item.xml", format(PackageFormat::assistant4),
                   "", ";", "buyer", ""},
        OptionCase{"sparse_format5_untouched", "sparse_item.xml", format(PackageFormat::assistant5),
                   "", ";", "buyer", ""}),
    testing_support::CaseName());

// The title is still cleaned, a status other than "" or "onsale" passes through uncoded, and props
// and property_alias come out as the lone ";" an empty answer also gets.
TEST(ItemRecordTest, SparseAnswerGetsRewriteValues) {
  const ItemRecord record =
      utf8(recordOf(loadFixture("sparse_item.xml"), format(PackageFormat::assistant5)));
  EXPECT_EQ(record.title, "A B C D ");
  EXPECT_EQ(record.approve_status, "instock");
  EXPECT_EQ(record.has_warranty, "0");  // only the exact "true" counts
  EXPECT_EQ(record.props, ";");
  EXPECT_EQ(record.property_alias, ";");
  EXPECT_EQ(record.desc, "");
}

// A refusal or an empty answer reads nothing; only rewritten fields get
// their rewrite values, and without a title the item counts as failed.
class EmptyAnswerTest : public ::testing::TestWithParam<std::string> {};

// An empty parameter means no answer at all and uses a default XmlDocument; otherwise the refusal
// fixture is loaded.
TEST_P(EmptyAnswerTest, OnlyRewriteValuesRemain) {
  const XmlDocument answer = GetParam().empty() ? XmlDocument{} : loadFixture(GetParam());
  ItemRecord expected;
  expected.num_id = "12345";
  // Adjusting an empty price at 120% gives "0", and that zero price is the one problem the test
  // expects.
  expected.price = "0";
  expected.props = ";";
  expected.approve_status = "100";
  expected.has_warranty = "0";
  expected.skuProps = ";";
  expected.property_alias = ";";
  expected.picture = "kept";
  ItemRecord record = utf8(recordOf(answer, adjusted("120", "2")));
  EXPECT_EQ(record.problems.size(), 1u) << "the price 0";
  // The problem is cleared so that the whole-record comparison below covers only the fields.
  record.problems.clear();
  EXPECT_EQ(record, expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, EmptyAnswerTest,
                         ::testing::Values(std::string("refusal.xml"), std::string()));

// One text before and after its clean-up, with the user's pairs (UTF-8).
struct CleanCase {
  std::string label;
  std::string text;
  // The pairs are applied in order. A default pair, or one whose find text is empty, changes
  // nothing.
  std::array<ReplacementPair, 3> pairs;
  std::string expected;
};

// Both the find text and the replacement text of each pair are converted, since the cleaning
// functions work on GBK text.
std::array<ReplacementPair, 3> gbkPairs(const std::array<ReplacementPair, 3>& pairs) {
  std::array<ReplacementPair, 3> converted;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    converted[i] = {utf8ToGbk(pairs[i].from), utf8ToGbk(pairs[i].to)};
  }
  return converted;
}

class CleanTitleTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanTitleTest, CleansThenReplaces) {
  const CleanCase& c = GetParam();
  EXPECT_EQ(gbkToUtf8(cleanTitle(utf8ToGbk(c.text), gbkPairs(c.pairs))), c.expected);
}

// "&amp;" and the marks * . ? < > | each end up as a space, while "&apos;" becomes an apostrophe.
// Pairs run after the clean-up, each on the previous pair's output: QQ becomes WX, and then "WX
// 123" is removed. Replacement text is not cleaned, so its stars survive.
INSTANTIATE_TEST_SUITE_P(
    Titles, CleanTitleTest,
    ::testing::Values(
        CleanCase{"entities_and_marks", "A&amp;B*C.D?", {}, "A B C D "},
        CleanCase{"amp_left_by_first_step", "x&amp;amp;y", {}, "x y"},
        CleanCase{"apostrophe", "it&apos;s", {}, "it's"},
        CleanCase{"angle_brackets_and_bar", "<a|b>", {}, " a b "},
        // The bar is the trail byte of 東 (96 7C) and 億 (83 7C).
        CleanCase{"double_byte_trail_bar_kept", "東億|", {}, "東億 "},
        CleanCase{"pairs_in_order", "QQ 123 店", {{{"QQ", "WX"}, {"WX 123", ""}, {}}}, " 店"},
        CleanCase{
            "pairs_after_clean_up", "www.shop.com 杯", {{{"www shop com", "店"}, {}, {}}}, "店 杯"},
        CleanCase{"replacement_text_not_cleaned", "VIP杯", {{{"VIP", "*VIP*"}, {}, {}}}, "*VIP*杯"},
        CleanCase{"empty_find_text_ignored", "杯子", {{{"", "x"}, {}, {}}}, "杯子"}),
    testing_support::CaseName());

class CleanDescriptionTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanDescriptionTest, CleansThenReplaces) {
  const CleanCase& c = GetParam();
  EXPECT_EQ(gbkToUtf8(cleanDescription(utf8ToGbk(c.text), gbkPairs(c.pairs))), c.expected);
}

// Entities are decoded and angle brackets are kept. An ASCII comma turns full-width, every quote
// (raw or from "&quot;") is doubled once, and "&amp;nbsp;" ends up as a space. Only CR LF pairs
// are removed; a lone LF stays. Pairs run after decoding, a find text with an ASCII comma still
// matches, and quotes in replacement text end up doubled.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, CleanDescriptionTest,
    ::testing::Values(
        CleanCase{"entities_comma_and_line_end",
                  "a,b&lt;br&gt;&quot;c&quot;\r\n",
                  {},
                  "a，b<br>\"\"c\"\""},
        CleanCase{
            "raw_quote_doubled_once", "say \"hi\" &quot;x&quot;", {}, "say \"\"hi\"\" \"\"x\"\""},
        CleanCase{"nbsp_entity", "a&amp;nbsp;b", {}, "a b"},
        CleanCase{"lone_line_feed_stays", "a\nb\r\nc", {}, "a\nbc"},
        CleanCase{"pair_meets_full_width_comma", "QQ:1,2 end", {{{"QQ:1,2", ""}, {}, {}}}, " end"},
        CleanCase{"pair_quote_stays_doubled", "x", {{{"x", "\"y\""}, {}, {}}}, "\"\"y\"\""},
        CleanCase{"pair_after_entities", "&lt;b&gt;", {{{"<b>", "<i>"}, {}, {}}}, "<i>"}),
    testing_support::CaseName());

// Only the exact texts "" and "onsale" are coded, and the match is case-sensitive; anything else
// comes back as given.
TEST(ApproveStatusTest, CodesOnlyEmptyAndOnsale) {
  EXPECT_EQ(approveStatusCode(""), "100");
  EXPECT_EQ(approveStatusCode("onsale"), "200");
  EXPECT_EQ(approveStatusCode("instock"), "instock");
  EXPECT_EQ(approveStatusCode("OnSale"), "OnSale");
}

}  // namespace
}  // namespace tessaly
