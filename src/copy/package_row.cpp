#include "copy/package_row.h"

#include <algorithm>
#include <array>

#include "copy/number_rule.h"
#include "copy/value_text.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

// What an unquoted column takes.
enum class ValueForm { wholeNumber, decimalNumber, freightCode, statusCode, flag };

struct FormRule {
  ValueForm form;
  const char* description;  // UTF-8, for the problem text
  bool (*fits)(std::string_view value);
};

bool fitsNumber(std::string_view value, bool (*isNumber)(std::string_view)) {
  return value.empty() || (value.size() <= kLongestNumber && isNumber(value));
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> codes) {
  return std::find(codes.begin(), codes.end(), value) != codes.end();
}

const std::array<FormRule, 5> kFormRules = {{
    {ValueForm::wholeNumber, "整数",
     [](std::string_view v) { return fitsNumber(v, isWholeNumberText); }},
    {ValueForm::decimalNumber, "小数",
     [](std::string_view v) { return fitsNumber(v, isDecimalNumberText); }},
    {ValueForm::freightCode, "运费承担的代码 0、1、2",
     [](std::string_view v) {
       return isOneOf(v, {"0", "1", "2"});
     }},
    {ValueForm::statusCode, "宝贝状态的代码 100、200、instock",
     [](std::string_view v) {
       return isOneOf(v, {"100", "200", "instock"});
     }},
    {ValueForm::flag, "0 或 1",
     [](std::string_view v) {
       return isOneOf(v, {"0", "1"});
     }},
}};

const FormRule& ruleOf(ValueForm form) {
  return *std::find_if(kFormRules.begin(), kFormRules.end(),
                       [form](const FormRule& rule) { return rule.form == form; });
}

// An unquoted column that carries a record value: its header name with the
// record field (UTF-8) and its form.
struct PlainColumn {
  const char* name;
  ValueForm form;
};

constexpr PlainColumn kCid{"宝贝类目（cid）", ValueForm::wholeNumber};
constexpr PlainColumn kPrice{"宝贝价格（price）", ValueForm::decimalNumber};
constexpr PlainColumn kNum{"宝贝数量（num）", ValueForm::wholeNumber};
constexpr PlainColumn kValidThru{"有效期（valid_thru）", ValueForm::wholeNumber};
constexpr PlainColumn kFreightPayer{"运费承担（freight_payer）", ValueForm::freightCode};
constexpr PlainColumn kPostFee{"平邮（post_fee）", ValueForm::decimalNumber};
constexpr PlainColumn kEmsFee{"EMS（ems_fee）", ValueForm::decimalNumber};
constexpr PlainColumn kExpressFee{"快递（express_fee）", ValueForm::decimalNumber};
constexpr PlainColumn kWarranty{"保修（has_warranty）", ValueForm::flag};
constexpr PlainColumn kStatus{"上传状态（approve_status）", ValueForm::statusCode};
constexpr PlainColumn kNumId{"数字ID（num_id）", ValueForm::wholeNumber};

std::string problemText(const char* column, const char* expected, std::string_view value) {
  return utf8ToGbk(std::string("栏目") + column + "的值不是" + expected + "：") + shownValue(value);
}

// Collects the fields of one row in marker form, and the values that do not
// fit their columns.
class RowBuilder {
 public:
  // A constant field.
  RowBuilder& plain(std::string_view constant) {
    separate();
    m_row.text += constant;
    return *this;
  }

  // A record value in an unquoted field, which must fit its column's form.
  RowBuilder& plain(const PlainColumn& column, std::string_view value) {
    const FormRule& rule = ruleOf(column.form);
    if (!rule.fits(value))
      m_row.problems.push_back(problemText(column.name, rule.description, value));
    return plain(value);
  }

  // A field between markers. Raw quotes in the value are doubled unless the
  // value carries them doubled already, and a marker inside the value
  // becomes a doubled quote, so it ends up as one quote character inside
  // the field instead of closing it. A value ending in "|*" would join the
  // closing marker's first "|" into a marker of its own, so that field is
  // closed by the quote the marker stands for. `column` (UTF-8) names it
  // when the value is no text.
  RowBuilder& quoted(const char* column, std::string_view value, bool quotesDoubled = false) {
    separate();
    if (value.find('\0') != std::string_view::npos) {
      m_row.problems.push_back(problemText(column, "不含 NUL 字节的文字", value));
    } else if (firstNonGbkByte(value) != std::string_view::npos) {
      m_row.problems.push_back(problemText(column, "GBK 文字", value));
    }
    std::string text = quotesDoubled ? std::string(value) : replaceGbk(value, "\"", "\"\"");
    text = replaceGbk(text, kMarkerQuote, "\"\"");
    m_row.text += kMarkerQuote;
    m_row.text += text;
    m_row.text += text.ends_with("|*") ? std::string_view("\"") : kMarkerQuote;
    return *this;
  }

  PackageRow finish() {
    if (m_row.problems.empty()) {
      m_row.text += "\r\n";
    } else {
      m_row.text.clear();
    }
    return std::move(m_row);
  }

 private:
  void separate() {
    if (m_started) m_row.text += ',';
    m_started = true;
  }

  PackageRow m_row;
  bool m_started = false;
};

constexpr bool kDescQuotesDoubled = true;

// The run of columns both layouts share: the picture list to the seller's
// own code.
void pictureThroughOuterId(RowBuilder& row, const ItemRecord& r) {
  row.quoted("新图片（picture）", r.picture).quoted("视频", "");
  row.quoted("销售属性组合（skuProps）", r.skuProps);
  row.quoted("用户输入ID串（input_pids）", r.input_pids);
  row.quoted("用户输入名-值对（input_str）", r.input_str);
  row.quoted("商家编码（outer_id）", r.outer_id);
}

}  // namespace

PackageRow assistantFourRow(const ItemRecord& r, const RowContext& context) {
  const std::string link =
      "http://" + std::string(context.mallHost) + "/item.htm?id=" + r.num_id + "&";
  RowBuilder row;
  row.quoted("宝贝名称（title）", r.title).plain(kCid, r.cid);
  row.quoted("店铺类目（seller_cids）", r.seller_cids).plain("0");
  row.quoted("省（state）", r.state).quoted("城市（city）", r.city).quoted("出售方式", "1");
  row.plain(kPrice, r.price).plain("0").plain(kNum, r.num).plain(kValidThru, r.valid_thru);
  row.plain(kFreightPayer, context.freightCode);
  row.plain(kPostFee, r.post_fee).plain(kEmsFee, r.ems_fee).plain(kExpressFee, r.express_fee);
  row.plain("").plain("").plain("0").plain(kWarranty, r.has_warranty);
  row.plain("1").plain("0").plain("1");
  row.quoted("开始时间（list_time）", r.list_time).plain("");
  row.quoted("宝贝描述（desc）", r.desc, kDescQuotesDoubled).plain("");
  row.quoted("宝贝属性（props）", r.props).plain("").plain("").plain("0").plain("0");
  row.quoted("修改时间（modified）", r.modified).plain(kStatus, r.approve_status);
  row.plain("").plain("0");
  pictureThroughOuterId(row, r);
  row.quoted("销售属性别名（property_alias）", r.property_alias + ";");
  row.plain("0").quoted("宝贝编号（num_id）", r.num_id).plain(kNumId, r.num_id);
  row.quoted("宝贝链接", link);
  return row.finish();
}

PackageRow assistantFiveRow(const ItemRecord& r, const RowContext& context) {
  RowBuilder row;
  row.quoted("宝贝名称（title）", r.title).plain(kCid, r.cid);
  row.quoted("店铺类目（seller_cids）", r.seller_cids).plain("1");
  row.quoted("省（state）", r.state).quoted("城市（city）", r.city).plain("1");
  row.plain(kPrice, r.price).plain("0").plain(kNum, r.num).plain(kValidThru, r.valid_thru);
  row.plain(kFreightPayer, context.freightCode);
  row.plain(kPostFee, r.post_fee).plain(kEmsFee, r.ems_fee).plain(kExpressFee, r.express_fee);
  row.plain("0").plain(kWarranty, r.has_warranty).plain("1").plain("0");
  row.quoted("开始时间（list_time）", r.list_time);
  row.quoted("宝贝描述（desc）", r.desc, kDescQuotesDoubled);
  row.quoted("宝贝属性（props）", r.props).plain("0").plain("0");
  row.quoted("修改时间（modified）", r.modified).plain(kStatus, r.approve_status);
  row.plain("").plain("0");
  pictureThroughOuterId(row, r);
  row.quoted("销售属性别名（property_alias）", r.property_alias);
  row.plain("0").plain(kNumId, r.num_id).plain("0").plain("2").plain("").plain("1");
  row.plain("0").plain("0").plain("");
  return row.finish();
}

}  // namespace tessaly
