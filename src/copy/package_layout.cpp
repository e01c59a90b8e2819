/*
 * Holds the two package layouts, built once on first use, and finds the layout for a format. Each
 * layout pairs a GBK header with its row writer and with its format's codes and column positions.
 * row() codes the freight payer before handing the record to the writer.
 */
#include "copy/package_layout.h"

#include <stdexcept>
#include <vector>

#include "copy/package_row.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

std::vector<PackageLayout> makeLayouts() {
  // Column positions are 0-based into the header names. In assistant4's 46, column 24 is 宝贝描述, 35
  // is 新图片 and 44 is 数字ID. In assistant5's 44, columns 20, 28 and 36 name the same three. The
  // "version 1.00" line plus 43 commas also spans 44 fields.
  return {
      {.format = PackageFormat::assistant4,
       .header = utf8ToGbk(
           "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,"
           "有效期,运费承担,平邮,EMS,快递,付款方式,支付宝,发票,保修,自动重发,放入仓库,橱窗推荐,"
           "开始时间,心情故事,宝贝描述,宝贝图片,宝贝属性,团购价,最小团购件数,邮费模版ID,会员打折,"
           "修改时间,上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,"
           "用户输入名-值对,商家编码,销售属性别名,代充类型,宝贝编号,数字ID,宝贝链接 \r\n"),
       .writer = assistantFourRow,
       .mainPictureCode = ":0:",
       .propertyPictureCode = ":1:0:",
       .sellerPaysCode = "2",
       .buyerPaysCode = "1",
       .columns = 46,
       .pictureColumn = 35,
       .descriptionColumn = 24,
       .numIdColumn = 44},
      {.format = PackageFormat::assistant5,
       .header =
           "version 1.00" + std::string(43, ',') + "\r\n" +
           "title,cid,seller_cids,stuff_status,location_state,location_city,item_type,price,"
           "auction_increment,num,valid_thru,freight_payer,post_fee,ems_fee,express_fee,has_"
           "invoice,"
           "has_warranty,approve_status,has_showcase,list_time,description,cateProps,postage_id,"
           "has_discount,modified,upload_fail_msg,picture_status,auction_point,picture,video,"
           "skuProps,inputPids,inputValues,outer_id,propAlias,auto_fill,num_id,local_cid,"
           "navigation_type,user_name,syncStatus,is_lighting_consigment,is_xinpin,foodparame\r\n" +
           utf8ToGbk(
               "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,"
               "有效期,运费承担,平邮,EMS,快递,发票,保修,放入仓库,橱窗推荐,开始时间,宝贝描述,"
               "宝贝属性,邮费模版ID,会员打折,修改时间,上传状态,图片状态,返点比例,新图片,视频,"
               "销售属性组合,用户输入ID串,用户输入名-值对,商家编码,销售属性别名,代充类型,数字ID,"
               "本地ID,宝贝分类,账户名称,宝贝状态,闪电发货,新品,食品专项\r\n"),
       .writer = assistantFiveRow,
       .mainPictureCode = ":1:",
       .propertyPictureCode = ":2:0:",
       .sellerPaysCode = "1",
       .buyerPaysCode = "2",
       .columns = 44,
       .pictureColumn = 28,
       .descriptionColumn = 20,
       .numIdColumn = 36},
  };
}

}  // namespace

PackageRow PackageLayout::row(const ItemRecord& record, std::string_view mallHost) const {
  const std::string freightCode = freightPayerCode(record.freight_payer);
  return writer(record, {.freightCode = freightCode, .mallHost = mallHost});
}

// In assistant4, "seller" becomes "2" and "buyer" becomes "1"; assistant5 reverses them. A value
// like "3" passes through unchanged, and the row's freight-code rule then reports it.
std::string PackageLayout::freightPayerCode(std::string_view payer) const {
  if (payer.empty()) return "0";
  if (payer == "seller") return std::string(sellerPaysCode);
  if (payer == "buyer") return std::string(buyerPaysCode);
  return std::string(payer);
}

const PackageLayout& packageLayout(PackageFormat format) {
  // Built on the first call by static initialisation and then searched linearly; an unknown format
  // throws.
  static const std::vector<PackageLayout> layouts = makeLayouts();
  for (const PackageLayout& layout : layouts) {
    if (layout.format == format) return layout;
  }
  throw std::logic_error("no package layout for format " + std::string(packageFormatText(format)));
}

}  // namespace tessaly
