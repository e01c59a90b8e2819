#include "copy/package_row.h"

#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

const std::string& formatFourHeader() {
  static const std::string header = utf8ToGbk(
      "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,"
      "有效期,运费承担,平邮,EMS,快递,付款方式,支付宝,发票,保修,自动重发,放入仓库,橱窗推荐,"
      "开始时间,心情故事,宝贝描述,宝贝图片,宝贝属性,团购价,最小团购件数,邮费模版ID,会员打折,"
      "修改时间,上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,"
      "用户输入名-值对,商家编码,销售属性别名,代充类型,宝贝编号,数字ID,宝贝链接 \r\n");
  return header;
}

const std::string& formatFiveHeader() {
  static const std::string header =
      "version 1.00" + std::string(43, ',') + "\r\n" +
      "title,cid,seller_cids,stuff_status,location_state,location_city,item_type,price,"
      "auction_increment,num,valid_thru,freight_payer,post_fee,ems_fee,express_fee,has_invoice,"
      "has_warranty,approve_status,has_showcase,list_time,description,cateProps,postage_id,"
      "has_discount,modified,upload_fail_msg,picture_status,auction_point,picture,video,"
      "skuProps,inputPids,inputValues,outer_id,propAlias,auto_fill,num_id,local_cid,"
      "navigation_type,user_name,syncStatus,is_lighting_consigment,is_xinpin,foodparame\r\n" +
      utf8ToGbk(
          "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,"
          "有效期,运费承担,平邮,EMS,快递,发票,保修,放入仓库,橱窗推荐,开始时间,宝贝描述,"
          "宝贝属性,邮费模版ID,会员打折,修改时间,上传状态,图片状态,返点比例,新图片,视频,"
          "销售属性组合,用户输入ID串,用户输入名-值对,商家编码,销售属性别名,代充类型,数字ID,"
          "本地ID,宝贝分类,账户名称,宝贝状态,闪电发货,新品,食品专项\r\n");
  return header;
}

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

std::string formatFourRow(const ItemRecord& r, std::string_view mallHost) {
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

std::string formatFiveRow(const ItemRecord& r) {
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

}  // namespace

std::string packageHeader(int packageFormat) {
  return packageFormat == 4 ? formatFourHeader() : formatFiveHeader();
}

std::string packageRow(const ItemRecord& record, int packageFormat, std::string_view mallHost) {
  return packageFormat == 4 ? formatFourRow(record, mallHost) : formatFiveRow(record);
}

}  // namespace tessaly
