#include "copy/package_row.h"

#include "text/gbk_replace.h"

namespace tessaly {

namespace {

// Collects the fields of one row in marker form.
class RowBuilder {
 public:
  // A field written as it is.
  RowBuilder& plain(std::string_view value) {
    separate();
    m_row += value;
    return *this;
  }

  // A field between markers. Raw quotes in the value are doubled unless the
  // value carries them doubled already, and a marker inside the value
  // becomes a doubled quote, so it ends up as one quote character inside
  // the field instead of closing it. A value ending in "|*" would join the
  // closing marker's first "|" into a marker of its own, so that field is
  // closed by the quote the marker stands for.
  RowBuilder& quoted(std::string_view value, bool quotesDoubled = false) {
    separate();
    std::string text = quotesDoubled ? std::string(value) : replaceGbk(value, "\"", "\"\"");
    text = replaceGbk(text, kMarkerQuote, "\"\"");
    m_row += kMarkerQuote;
    m_row += text;
    m_row += text.ends_with("|*") ? std::string_view("\"") : kMarkerQuote;
    return *this;
  }

  std::string finish() {
    m_row += "\r\n";
    return std::move(m_row);
  }

 private:
  void separate() {
    if (m_started) m_row += ',';
    m_started = true;
  }

  std::string m_row;
  bool m_started = false;
};

constexpr bool kDescQuotesDoubled = true;

}  // namespace

std::string assistantFourRow(const ItemRecord& r, std::string_view mallHost) {
  const std::string link = "http://" + std::string(mallHost) + "/item.htm?id=" + r.num_id + "&";
  RowBuilder row;
  row.quoted(r.title).plain(r.cid).quoted(r.seller_cids).plain("0");
  row.quoted(r.state).quoted(r.city).quoted("1");
  row.plain(r.price).plain("0").plain(r.num).plain(r.valid_thru).plain(r.freight_payer);
  row.plain(r.post_fee).plain(r.ems_fee).plain(r.express_fee);
  row.plain("").plain("").plain("0").plain(r.has_warranty).plain("1").plain("0").plain("1");
  row.quoted(r.list_time).plain("").quoted(r.desc, kDescQuotesDoubled).plain("");
  row.quoted(r.props).plain("").plain("").plain("0").plain("0");
  row.quoted(r.modified).plain(r.approve_status).plain("").plain("0");
  row.quoted(r.picture).quoted("").quoted(r.skuProps).quoted(r.input_pids);
  row.quoted(r.input_str).quoted(r.outer_id).quoted(r.property_alias + ";");
  row.plain("0").quoted(r.num_id).plain(r.num_id).quoted(link);
  return row.finish();
}

std::string assistantFiveRow(const ItemRecord& r, std::string_view /*mallHost*/) {
  RowBuilder row;
  row.quoted(r.title).plain(r.cid).quoted(r.seller_cids).plain("1");
  row.quoted(r.state).quoted(r.city).plain("1");
  row.plain(r.price).plain("0").plain(r.num).plain(r.valid_thru).plain(r.freight_payer);
  row.plain(r.post_fee).plain(r.ems_fee).plain(r.express_fee);
  row.plain("0").plain(r.has_warranty).plain("1").plain("0");
  row.quoted(r.list_time).quoted(r.desc, kDescQuotesDoubled).quoted(r.props);
  row.plain("0").plain("0").quoted(r.modified).plain(r.approve_status).plain("").plain("0");
  row.quoted(r.picture).quoted("").quoted(r.skuProps).quoted(r.input_pids);
  row.quoted(r.input_str).quoted(r.outer_id).quoted(r.property_alias);
  row.plain("0").plain(r.num_id).plain("0").plain("2").plain("").plain("1");
  row.plain("0").plain("0").plain("");
  return row.finish();
}

}  // namespace tessaly
