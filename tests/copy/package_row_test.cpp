/*
 * Checks each package format's layout: its header text, the row that layout.row builds from an
 * ItemRecord column by column, and which values make row refuse with one problem instead of text.
 * Quoted columns carry "|*|" markers, which replaceMarkers later turns into quotes. parseCsvLine
 * then splits the result as a spreadsheet would, so tests can check field counts and positions.
 * Expected rows are built from per-format Column tables with joinRow and joinHeaders. Unquoted
 * columns are checked for their value forms, quoted columns for GBK text, and freight payers for
 * their per-format codes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "copy/package_file.h"
#include "copy/package_layout.h"
#include "copy/value_text.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// A record whose every field is told apart from the others (the unquoted
// ones as far as their forms allow).
ItemRecord distinctRecord() {
  // Each field gets its own value, so a swapped column shows as a mismatch. The unquoted fields
  // still keep forms those columns accept, such as digits for cid and a decimal for price.
  ItemRecord r;
  r.num_id = "12345";
  r.title = utf8ToGbk("宝贝T");
  r.cid = "50010850";
  r.seller_cids = "SC";
  r.state = utf8ToGbk("浙江");
  r.city = "CI";
  r.price = "118.8";
  r.num = "30";
  r.valid_thru = "14";
  r.freight_payer = "2";
  r.ems_fee = "20.5";
  r.express_fee = "15";
  r.post_fee = "10.25";
  r.list_time = "LT";
  r.props = "PR;";
  r.modified = "M";
  r.approve_status = "instock";
  r.has_warranty = "1";
  r.skuProps = "SK;";
  r.input_pids = "IP";
  r.input_str = "IS";
  r.outer_id = "O";
  r.property_alias = "PA;";
  r.desc = "D\"\"q\"\"";
  r.picture = "PI:1:0:|;";
  return r;
}

// header is UTF-8 so it can be compared with gbkToUtf8 of the layout's header. quoted means
// joinRow wraps the value in markers.
struct Column {
  std::string header;  // UTF-8
  std::string value;   // GBK
  bool quoted = false;
};

// The format 4 layout, column by column.
std::vector<Column> formatFourColumns(const ItemRecord& r) {
  // Format four writes some fixed values and builds the item link from the host and num_id. It
  // writes property_alias with an extra ";", so an alias of ";" becomes ";;" (see
  // EmptySkuAndAliasPerFormat).
  return {{"宝贝名称", r.title, true},
          {"宝贝类目", r.cid},
          {"店铺类目", r.seller_cids, true},
          {"新旧程度", "0"},
          {"省", r.state, true},
          {"城市", r.city, true},
          {"出售方式", "1", true},
          {"宝贝价格", r.price},
          {"加价幅度", "0"},
          {"宝贝数量", r.num},
          {"有效期", r.valid_thru},
          {"运费承担", r.freight_payer},
          {"平邮", r.post_fee},
          {"EMS", r.ems_fee},
          {"快递", r.express_fee},
          {"付款方式", ""},
          {"支付宝", ""},
          {"发票", "0"},
          {"保修", r.has_warranty},
          {"自动重发", "1"},
          {"放入仓库", "0"},
          {"橱窗推荐", "1"},
          {"开始时间", r.list_time, true},
          {"心情故事", ""},
          {"宝贝描述", r.desc, true},
          {"宝贝图片", ""},
          {"宝贝属性", r.props, true},
          {"团购价", ""},
          {"最小团购件数", ""},
          {"邮费模版ID", "0"},
          {"会员打折", "0"},
          {"修改时间", r.modified, true},
          {"上传状态", r.approve_status},
          {"图片状态", ""},
          {"返点比例", "0"},
          {"新图片", r.picture, true},
          {"视频", "", true},
          {"销售属性组合", r.skuProps, true},
          {"用户输入ID串", r.input_pids, true},
          {"用户输入名-值对", r.input_str, true},
          {"商家编码", r.outer_id, true},
          {"销售属性别名", r.property_alias + ";", true},
          {"代充类型", "0"},
          {"宝贝编号", r.num_id, true},
          {"数字ID", r.num_id},
          {"宝贝链接", "http://detail.localhost:8080/item.htm?id=" + r.num_id + "&", true}};
}

// The format 5 layout, column by column.
std::vector<Column> formatFiveColumns(const ItemRecord& r) {
  // In format five, approve_status fills upload_fail_msg while the approve_status column is a
  // fixed "1", and propAlias keeps the alias unchanged.
  return {{"title", r.title, true},
          {"cid", r.cid},
          {"seller_cids", r.seller_cids, true},
          {"stuff_status", "1"},
          {"location_state", r.state, true},
          {"location_city", r.city, true},
          {"item_type", "1"},
          {"price", r.price},
          {"auction_increment", "0"},
          {"num", r.num},
          {"valid_thru", r.valid_thru},
          {"freight_payer", r.freight_payer},
          {"post_fee", r.post_fee},
          {"ems_fee", r.ems_fee},
          {"express_fee", r.express_fee},
          {"has_invoice", "0"},
          {"has_warranty", r.has_warranty},
          {"approve_status", "1"},
          {"has_showcase", "0"},
          {"list_time", r.list_time, true},
          {"description", r.desc, true},
          {"cateProps", r.props, true},
          {"postage_id", "0"},
          {"has_discount", "0"},
          {"modified", r.modified, true},
          {"upload_fail_msg", r.approve_status},
          {"picture_status", ""},
          {"auction_point", "0"},
          {"picture", r.picture, true},
          {"video", "", true},
          {"skuProps", r.skuProps, true},
          {"inputPids", r.input_pids, true},
          {"inputValues", r.input_str, true},
          {"outer_id", r.outer_id, true},
          {"propAlias", r.property_alias, true},
          {"auto_fill", "0"},
          {"num_id", r.num_id},
          {"local_cid", "0"},
          {"navigation_type", "2"},
          {"user_name", ""},
          {"syncStatus", "1"},
          {"is_lighting_consigment", "0"},
          {"is_xinpin", "0"},
          {"foodparame", ""}};
}

// Builds the row as layout.row returns it, before markers are replaced. For example, a quoted "a"
// and an unquoted "1" give "|*|a|*|,1\r\n".
std::string joinRow(const std::vector<Column>& columns) {
  std::string row;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) row += ",";
    row += columns[i].quoted ? "|*|" + columns[i].value + "|*|" : columns[i].value;
  }
  return row + "\r\n";
}

// Gives only the names joined by commas with no line end. Callers add the ending: format four's
// header ends in " \r\n", format five's in "\r\n".
std::string joinHeaders(const std::vector<Column>& columns) {
  std::string line;
  for (std::size_t i = 0; i < columns.size(); ++i) line += (i > 0 ? "," : "") + columns[i].header;
  return line;
}

// Splits one CSV line (without its line end) as a spreadsheet reads it.
std::vector<std::string> parseCsvLine(std::string_view line) {
  std::vector<std::string> fields(1);
  bool inQuotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inQuotes && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == ',' && !inQuotes) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(PackageRowTest, FormatFourColumnByColumn) {
  const ItemRecord record = distinctRecord();
  const auto columns = formatFourColumns(record);
  // The column count is asserted first, so a table of the wrong size is reported before the long
  // row comparison.
  ASSERT_EQ(columns.size(), 46u);
  EXPECT_EQ(packageLayout(PackageFormat::assistant4).row(record, "detail.localhost:8080").text,
            joinRow(columns));
  EXPECT_EQ(gbkToUtf8(packageLayout(PackageFormat::assistant4).header),
            joinHeaders(columns) + " \r\n");
}

TEST(PackageRowTest, FormatFiveColumnByColumn) {
  const ItemRecord record = distinctRecord();
  const auto columns = formatFiveColumns(record);
  ASSERT_EQ(columns.size(), 44u);
  EXPECT_EQ(packageLayout(PackageFormat::assistant5).row(record, "detail.localhost:8080").text,
            joinRow(columns));
  const std::string chineseNames =
      "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,有效期,"
      "运费承担,平邮,EMS,快递,发票,保修,放入仓库,橱窗推荐,开始时间,宝贝描述,宝贝属性,邮费模版ID,"
      "会员打折,修改时间,上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,"
      "用户输入名-值对,商家编码,销售属性别名,代充类型,数字ID,本地ID,宝贝分类,账户名称,宝贝状态,"
      "闪电发货,新品,食品专项";
  // Format five's header has three lines: "version 1.00" plus 43 commas (44 fields), the English
  // names, and the Chinese names.
  EXPECT_EQ(gbkToUtf8(packageLayout(PackageFormat::assistant5).header),
            "version 1.00" + std::string(43, ',') + "\r\n" + joinHeaders(columns) + "\r\n" +
                chineseNames + "\r\n");
}

// Each format has its layout, and a row has as many fields as the header's
// last line names, with the picture list and the description where the
// layout says they stand.
TEST(PackageRowTest, EveryFormatHasALayoutWhoseRowsFitItsHeader) {
  for (PackageFormat format : kPackageFormats) {
    const PackageLayout& layout = packageLayout(format);
    EXPECT_EQ(layout.format, format);
    std::string_view lines = layout.header;
    // The header's final line end is dropped, then its last line is found. Format four's header
    // has one line, so rfind gives npos and the whole header is used.
    lines.remove_suffix(2);  // the final "\r\n"
    const std::size_t lastBreak = lines.rfind("\r\n");
    const std::string_view lastLine =
        lastBreak == std::string_view::npos ? lines : lines.substr(lastBreak + 2);
    const std::string row = replaceMarkers(layout.row(distinctRecord(), "m").text);
    const std::vector<std::string> fields =
        parseCsvLine(std::string_view(row).substr(0, row.size() - 2));
    EXPECT_EQ(fields.size(), parseCsvLine(lastLine).size()) << packageFormatText(format);
    ASSERT_EQ(fields.size(), layout.columns) << packageFormatText(format);
    // The picture value contains "|" and ":" yet comes back unchanged, which shows a lone bar is
    // not taken as a marker.
    EXPECT_EQ(fields[layout.pictureColumn], distinctRecord().picture);
    EXPECT_EQ(fields[layout.descriptionColumn].substr(0, 1), "D");
  }
}

// The checked indices are all before the last column, so the "\r\n" left on the unsplit row only
// touches a field that is not checked.
TEST(PackageRowTest, EmptySkuAndAliasPerFormat) {
  ItemRecord record = distinctRecord();
  record.skuProps = ";";
  record.property_alias = ";";
  const auto four =
      parseCsvLine(replaceMarkers(packageLayout(PackageFormat::assistant4).row(record, "m").text));
  const auto five =
      parseCsvLine(replaceMarkers(packageLayout(PackageFormat::assistant5).row(record, "m").text));
  EXPECT_EQ(four[37], ";");
  EXPECT_EQ(four[41], ";;");
  EXPECT_EQ(five[30], ";");
  EXPECT_EQ(five[34], ";");
}

// A value with quotes or markers still fills exactly its own column when a
// spreadsheet reads the written row.
struct ValueCase {
  std::string label;
  std::string value;     // UTF-8, put into title and outer_id, and cleaned into desc
  std::string asRead;    // what the spreadsheet reads in title and outer_id
  std::string descRead;  // what it reads in the description
};

class RowValueTest : public ::testing::TestWithParam<ValueCase> {};

// The same GBK value goes into both title and outer_id. desc gets it through cleanDescription with
// an empty second argument, so its read-back can differ.
TEST_P(RowValueTest, KeepsColumns) {
  const ValueCase& c = GetParam();
  ItemRecord record = distinctRecord();
  record.title = record.outer_id = utf8ToGbk(c.value);
  record.desc = cleanDescription(utf8ToGbk(c.value), {});
  struct Columns {
    PackageFormat format;
    std::size_t count, outerId, desc;
  };
  // The indices match the Column tables: in format four, outer_id is column 40 and the description
  // 24. In format five they are 33 and 20, in rows of 46 and 44 fields.
  for (const Columns& columns : {Columns{PackageFormat::assistant4, 46, 40, 24},
                                 Columns{PackageFormat::assistant5, 44, 33, 20}}) {
    const std::string_view format = packageFormatText(columns.format);
    const std::string row = replaceMarkers(packageLayout(columns.format).row(record, "m").text);
    ASSERT_TRUE(row.ends_with("\r\n"));
    const auto fields = parseCsvLine(std::string_view(row).substr(0, row.size() - 2));
    ASSERT_EQ(fields.size(), columns.count) << format;
    EXPECT_EQ(gbkToUtf8(fields[0]), c.asRead) << format;
    EXPECT_EQ(gbkToUtf8(fields[columns.outerId]), c.asRead) << format;
    EXPECT_EQ(gbkToUtf8(fields[columns.desc]), c.descRead) << format;
  }
}

// A marker inside a value reads back as a quote in its own field, so "x|*|y" reads as x"y. Only
// the description goes through cleanDescription: there a comma reads back as "，", and "a\r\nb\nc"
// reads back as "ab\nc".
INSTANTIATE_TEST_SUITE_P(
    Values, RowValueTest,
    ::testing::Values(ValueCase{"raw_quote", "a\"b", "a\"b", "a\"b"},
                      ValueCase{"doubled_quote", "a\"\"b", "a\"\"b", "a\"\"b"},
                      ValueCase{"marker_becomes_quote", "x|*|y", "x\"y", "x\"y"},
                      ValueCase{"only_marker", "|*|", "\"", "\""},
                      ValueCase{"comma", "a,b", "a,b", "a，b"},
                      ValueCase{"bar_at_end", "a|", "a|", "a|"},
                      ValueCase{"bar_star_at_end", "a|*", "a|*", "a|*"},
                      ValueCase{"star_bar_star", "*|*", "*|*", "*|*"},
                      ValueCase{"trail_bar_before_marker", "東", "東", "東"},
                      ValueCase{"trail_bar_then_star", "東*", "東*", "東*"},
                      ValueCase{"line_breaks", "a\r\nb\nc", "a\r\nb\nc", "ab\nc"},
                      ValueCase{"empty", "", "", ""}),
    testing_support::CaseName());

// Where a record field stands in each format's row (0-based).
struct FieldPlace {
  // A pointer to member, so one case can set any string field of the record. four and five are
  // that field's indices in each format's row.
  std::string ItemRecord::*field;
  std::size_t four;
  std::size_t five;
};

// An unquoted column takes only the form of its values; anything else gives
// no row but one problem that names the column and shows the value.
struct PlainValueCase {
  std::string label;
  FieldPlace place;
  std::string value;  // GBK
  bool fits;
  std::string column;  // part of the problem's column name
};

class PlainColumnTest : public ::testing::TestWithParam<PlainValueCase> {};

TEST_P(PlainColumnTest, TakesOnlyItsForm) {
  const PlainValueCase& c = GetParam();
  ItemRecord record = distinctRecord();
  // Only the one field changes; every other field keeps distinctRecord's value, which fits its
  // column.
  record.*c.place.field = c.value;
  for (PackageFormat format : kPackageFormats) {
    const PackageLayout& layout = packageLayout(format);
    const PackageRow row = layout.row(record, "m");
    const std::string_view name = packageFormatText(format);
    if (c.fits) {
      ASSERT_EQ(row.problems, std::vector<std::string>{}) << name;
      const std::string text = replaceMarkers(row.text);
      const auto fields = parseCsvLine(std::string_view(text).substr(0, text.size() - 2));
      ASSERT_EQ(fields.size(), layout.columns) << name;
      const std::size_t at = format == PackageFormat::assistant4 ? c.place.four : c.place.five;
      EXPECT_EQ(fields[at], c.value) << name;
    } else {
      // A refused row has empty text and exactly one problem. That problem must hold the column's
      // name and the value as shownValue renders it.
      EXPECT_EQ(row.text, "") << name;
      ASSERT_EQ(row.problems.size(), 1u) << name;
      const std::string problem = gbkToUtf8(row.problems[0]);
      EXPECT_NE(problem.find(c.column), std::string::npos) << problem;
      EXPECT_NE(problem.find(gbkToUtf8(shownValue(c.value))), std::string::npos) << problem;
    }
  }
}

// The indices follow the Column tables. num_id is checked at the unquoted numeric column (44 in
// format four, not the quoted 43), and approve_status at format five's upload_fail_msg column
// (25).
const FieldPlace kCid{&ItemRecord::cid, 1, 1};
const FieldPlace kPrice{&ItemRecord::price, 7, 7};
const FieldPlace kNum{&ItemRecord::num, 9, 9};
const FieldPlace kValidThru{&ItemRecord::valid_thru, 10, 10};
const FieldPlace kFreight{&ItemRecord::freight_payer, 11, 11};
const FieldPlace kPostFee{&ItemRecord::post_fee, 12, 12};
const FieldPlace kEmsFee{&ItemRecord::ems_fee, 13, 13};
const FieldPlace kExpressFee{&ItemRecord::express_fee, 14, 14};
const FieldPlace kWarranty{&ItemRecord::has_warranty, 18, 16};
const FieldPlace kStatus{&ItemRecord::approve_status, 32, 25};
const FieldPlace kNumId{&ItemRecord::num_id, 44, 36};

// cid takes digits only, up to 20: twenty 9s fit and twenty-one are refused. price takes digits
// with an optional fraction, so an exponent, a sign, or a point first or last is refused. An empty
// value fits in cid and price.
INSTANTIATE_TEST_SUITE_P(
    Values, PlainColumnTest,
    ::testing::Values(
        PlainValueCase{"cid_digits", kCid, "50010850", true, ""},
        PlainValueCase{"cid_empty", kCid, "", true, ""},
        PlainValueCase{"cid_comma", kCid, "1,2", false, "宝贝类目（cid）"},
        PlainValueCase{"cid_line_break", kCid, "12\r\n3", false, "（cid）"},
        PlainValueCase{"cid_marker", kCid, "1|*|2", false, "（cid）"},
        PlainValueCase{"cid_blank", kCid, " 12", false, "（cid）"},
        PlainValueCase{"cid_twenty_one_digits", kCid, std::string(21, '9'), false, "（cid）"},
        PlainValueCase{"cid_twenty_digits", kCid, std::string(20, '9'), true, ""},
        PlainValueCase{"price_decimal", kPrice, "99.00", true, ""},
        PlainValueCase{"price_empty", kPrice, "", true, ""},
        PlainValueCase{"price_comma", kPrice, "1,2", false, "宝贝价格（price）"},
        PlainValueCase{"price_exponent", kPrice, "4.0518e-07", false, "（price）"},
        PlainValueCase{"price_negative", kPrice, "-5", false, "（price）"},
        PlainValueCase{"price_point_first", kPrice, ".5", false, "（price）"},
        PlainValueCase{"price_point_last", kPrice, "5.", false, "（price）"},
        PlainValueCase{"price_quote", kPrice, "1\"2", false, "（price）"},
        PlainValueCase{"price_nul", kPrice, std::string("1\0", 2), false, "（price）"},
        PlainValueCase{"num_fraction", kNum, "3.5", false, "宝贝数量（num）"},
        PlainValueCase{"valid_thru_word", kValidThru, "x", false, "有效期（valid_thru）"},
        PlainValueCase{"freight_code", kFreight, "0", true, ""},
        PlainValueCase{"freight_uncoded", kFreight, "nobody", false, "运费承担（freight_payer）"},
        PlainValueCase{"post_fee_decimal", kPostFee, "10.00", true, ""},
        PlainValueCase{"post_fee_comma", kPostFee, "10,00", false, "平邮（post_fee）"},
        PlainValueCase{"ems_fee_letters", kEmsFee, "free", false, "EMS（ems_fee）"},
        PlainValueCase{"express_fee_gbk", kExpressFee, utf8ToGbk("十"), false,
                       "快递（express_fee）"},
        PlainValueCase{"warranty_flag", kWarranty, "0", true, ""},
        PlainValueCase{"warranty_word", kWarranty, "true", false, "保修（has_warranty）"},
        PlainValueCase{"status_onsale_code", kStatus, "200", true, ""},
        PlainValueCase{"status_unsold_code", kStatus, "100", true, ""},
        PlainValueCase{"status_uncoded", kStatus, "onsale", false, "上传状态（approve_status）"},
        PlainValueCase{"num_id_letters", kNumId, "12a", false, "数字ID（num_id）"}),
    testing_support::CaseName());

// The layout codes the answer's freight payer as it writes the row: the
// two formats give "seller" and "buyer" opposite codes, no payer is "0",
// and any other value is left for the column to refuse.
struct FreightCase {
  std::string label;
  std::string payer;
  std::string four;  // the column's value; empty when the row is refused
  std::string five;
};

class FreightPayerTest : public ::testing::TestWithParam<FreightCase> {};

TEST_P(FreightPayerTest, LayoutCodesThePayerPerFormat) {
  const FreightCase& c = GetParam();
  ItemRecord record = distinctRecord();
  record.freight_payer = c.payer;
  for (PackageFormat format : kPackageFormats) {
    const PackageLayout& layout = packageLayout(format);
    // An empty expected code marks a payer that this format's column refuses.
    const std::string& code = format == PackageFormat::assistant4 ? c.four : c.five;
    const PackageRow row = layout.row(record, "m");
    const std::string_view name = packageFormatText(format);
    if (code.empty()) {
      ASSERT_EQ(row.problems.size(), 1u) << name;
      EXPECT_NE(gbkToUtf8(row.problems[0]).find("（freight_payer）"), std::string::npos) << name;
      // For a refused payer, freightPayerCode hands the value back unchanged, and the column check
      // is what refuses it.
      EXPECT_EQ(layout.freightPayerCode(c.payer), c.payer) << name;
      continue;
    }
    ASSERT_EQ(row.problems, std::vector<std::string>{}) << name;
    const std::string text = replaceMarkers(row.text);
    const auto fields = parseCsvLine(std::string_view(text).substr(0, text.size() - 2));
    ASSERT_EQ(fields.size(), layout.columns) << name;
    EXPECT_EQ(fields[kFreight.four], code) << name;
    EXPECT_EQ(layout.freightPayerCode(c.payer), code) << name;
  }
}

// "seller" codes as 2 in format four and 1 in format five, and "buyer" the other way round. An
// empty payer gives "0", an existing code such as "1" is kept, and matching is case-sensitive, so
// "Seller" is refused.
INSTANTIATE_TEST_SUITE_P(Payers, FreightPayerTest,
                         ::testing::Values(FreightCase{"seller", "seller", "2", "1"},
                                           FreightCase{"buyer", "buyer", "1", "2"},
                                           FreightCase{"none", "", "0", "0"},
                                           FreightCase{"code_kept", "1", "1", "1"},
                                           FreightCase{"case_sensitive", "Seller", "", ""},
                                           FreightCase{"other", "none", "", ""}),
                         testing_support::CaseName());

// A quoted field takes any GBK text but NUL bytes and bytes outside whole
// GBK characters: a lead byte could take the closing quote into a character
// of its own in a reader that reads GBK first.
struct QuotedRefusalCase {
  std::string label;
  std::string value;  // GBK bytes
};

class QuotedColumnTest : public ::testing::TestWithParam<QuotedRefusalCase> {};

TEST_P(QuotedColumnTest, RefusesWhatIsNoText) {
  // Each of the three quoted fields is given the bad value on its own, in a fresh record, so each
  // refusal comes from that one field.
  for (std::string ItemRecord::*field :
       {&ItemRecord::title, &ItemRecord::desc, &ItemRecord::outer_id}) {
    ItemRecord record = distinctRecord();
    record.*field = GetParam().value;
    for (PackageFormat format : kPackageFormats) {
      const PackageRow row = packageLayout(format).row(record, "m");
      EXPECT_EQ(row.text, "");
      ASSERT_EQ(row.problems.size(), 1u);
      EXPECT_NE(gbkToUtf8(row.problems[0]).find("栏目"), std::string::npos);
    }
  }
}

// Each case holds a NUL or a byte that is not part of a whole GBK character: a lone lead byte at
// the end, a lead byte before a quote, or the byte 0x80 or 0xFF.
INSTANTIATE_TEST_SUITE_P(Values, QuotedColumnTest,
                         ::testing::Values(QuotedRefusalCase{"nul", std::string("a\0b", 3)},
                                           QuotedRefusalCase{"lone_lead_at_end", "a\x81"},
                                           QuotedRefusalCase{"lead_before_quote", "a\x81\"b"},
                                           QuotedRefusalCase{"byte_80", "\x80"},
                                           QuotedRefusalCase{"byte_ff", "x\xFFy"}),
                         testing_support::CaseName());

TEST(PackageRowTest, ItemLinkOfFormatFour) {
  const std::string row = replaceMarkers(
      packageLayout(PackageFormat::assistant4).row(distinctRecord(), "detail.tmall.com").text);
  const auto fields = parseCsvLine(std::string_view(row).substr(0, row.size() - 2));
  // The host passed to row replaces the one in the link. num_id 12345 comes from distinctRecord,
  // and index 45 is format four's last column.
  EXPECT_EQ(fields[45], "http://detail.tmall.com/item.htm?id=12345&");
}

}  // namespace
}  // namespace tessaly
