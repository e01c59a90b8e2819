/*
 * Builds the gateway's XML answers as strings. itemAnswerXml writes an item's fields in a fixed
 * element order, errorAnswerXml writes an error_response, and oddAnswers makes malformed answers
 * for a few ids. Every text value passes through escapeMarkup inside element(), while the tags and
 * the declaration are appended as written, and the item's bytes keep whatever encoding they had.
 */
#include "item_answer.h"

#include "sandbox_text.h"

namespace tessaly {
namespace {

// Appends <name>text</name> with only the text escaped, so name must already be a valid tag.
void element(std::string& out, const char* name, const std::string& text) {
  out += '<';
  out += name;
  out += '>';
  out += escapeMarkup(text);
  out += "</";
  out += name;
  out += '>';
}

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

}  // namespace

std::string itemAnswerXml(const CatalogueItem& item) {
  std::string x = kDeclaration;
  x += "<item_get_response><item>";
  element(x, "approve_status", item.approveStatus);
  element(x, "cid", item.cid);
  // delist_time takes item.modified, the same value as the modified element below.
  element(x, "delist_time", item.modified);
  element(x, "desc", item.desc);
  element(x, "ems_fee", item.emsFee);
  element(x, "express_fee", item.expressFee);
  element(x, "freight_payer", item.freightPayer);
  // These three flags are always false, and postage_id is always 0, whatever the item holds.
  element(x, "has_discount", "false");
  element(x, "has_invoice", "false");
  element(x, "has_showcase", "false");
  element(x, "has_warranty", item.hasWarranty);
  // Optional elements are left out when empty instead of being written as empty tags.
  if (!item.inputPids.empty()) element(x, "input_pids", item.inputPids);
  if (!item.inputStr.empty()) element(x, "input_str", item.inputStr);
  // item_imgs is always written, and is empty when there are no images; id counts from 1 and
  // position from 0, so the first image is id 1, position 0.
  x += "<item_imgs list=\"true\">";
  for (std::size_t i = 0; i < item.itemImages.size(); ++i) {
    x += "<item_img>";
    element(x, "id", std::to_string(i + 1));
    element(x, "position", std::to_string(i));
    element(x, "url", item.itemImages[i]);
    x += "</item_img>";
  }
  x += "</item_imgs>";
  element(x, "list_time", item.listTime);
  x += "<location>";
  element(x, "city", item.city);
  element(x, "state", item.state);
  x += "</location>";
  element(x, "modified", item.modified);
  element(x, "num", item.num);
  element(x, "outer_id", item.outerId);
  element(x, "post_fee", item.postFee);
  element(x, "postage_id", "0");
  element(x, "price", item.price);
  // Unlike item_imgs, prop_imgs and skus are left out when empty.
  if (!item.propImages.empty()) {
    x += "<prop_imgs list=\"true\">";
    for (std::size_t i = 0; i < item.propImages.size(); ++i) {
      x += "<prop_img>";
      element(x, "id", std::to_string(i + 1));
      element(x, "position", std::to_string(i));
      element(x, "properties", item.propImages[i].properties);
      element(x, "url", item.propImages[i].url);
      x += "</prop_img>";
    }
    x += "</prop_imgs>";
  }
  if (!item.propertyAlias.empty()) element(x, "property_alias", item.propertyAlias);
  element(x, "props", item.props);
  element(x, "seller_cids", item.sellerCids);
  if (!item.skus.empty()) {
    x += "<skus list=\"true\">";
    for (const CatalogueSku& sku : item.skus) {
      x += "<sku>";
      // A sku's outer_id is written only when it is not empty.
      if (!sku.outerId.empty()) element(x, "outer_id", sku.outerId);
      element(x, "price", sku.price);
      element(x, "properties", sku.properties);
      element(x, "quantity", sku.quantity);
      element(x, "sku_id", sku.skuId);
      x += "</sku>";
    }
    x += "</skus>";
  }
  element(x, "title", item.title);
  element(x, "valid_thru", item.validThru);
  x += "</item></item_get_response>";
  return x;
}

std::map<std::string, std::string> oddAnswers() {
  // Written by hand with only cid, num, price and props, so this answer has no title element.
  const std::string untitled =
      std::string(kDeclaration) +
      "<item_get_response><item><cid>50010850</cid><num>5</num><price>10.00</price>"
      "<props>20000:3275069</props></item></item_get_response>";
  // Fields not set here keep CatalogueItem's defaults.
  CatalogueItem cut;
  cut.numIid = "610000009004";
  cut.title = "truncated answer";
  cut.price = "20.00";
  const std::string whole = itemAnswerXml(cut);
  return {
      {"610000009001", ""},
      {"610000009002",
       "<html><head><title>502 Bad Gateway</title></head><body>502 Bad Gateway</body></html>\n"},
      {"610000009003", untitled},
      {"610000009004", whole.substr(0, whole.size() / 2)},
  };
}

// With empty subCode and subMsg, errorAnswerXml(21, "Missing Method") gives the declaration
// followed by <error_response><code>21</code><msg>Missing Method</msg></error_response>.
std::string errorAnswerXml(int code, const std::string& msg, const std::string& subCode,
                           const std::string& subMsg) {
  std::string x = kDeclaration;
  x += "<error_response>";
  element(x, "code", std::to_string(code));
  element(x, "msg", msg);
  if (!subCode.empty()) element(x, "sub_code", subCode);
  if (!subMsg.empty()) element(x, "sub_msg", subMsg);
  x += "</error_response>";
  return x;
}

}  // namespace tessaly
