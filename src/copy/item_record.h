#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "copy/copy_options.h"
#include "copy/number_rule.h"

namespace tessaly {

class XmlDocument;

// One item's texts for the package, GBK. The fields carry the API's element
// names. An item counts as read when `title` is not empty.
struct ItemRecord {
  std::string num_id;
  std::string title;
  std::string cid;
  std::string seller_cids;
  std::string state;
  std::string city;
  std::string price;
  std::string num;
  std::string valid_thru;
  std::string freight_payer;
  std::string ems_fee;
  std::string express_fee;
  std::string post_fee;
  std::string list_time;
  std::string props;
  std::string modified;
  std::string approve_status;
  std::string has_warranty;
  std::string skuProps;
  std::string input_pids;
  std::string input_str;
  std::string outer_id;
  std::string property_alias;
  std::string desc;
  std::string picture;  // filled by the picture step
  // Why values of the item cannot be written (GBK, one text each), such as
  // a price that the adjustment brought below one cent. An item with any
  // gives no row.
  std::vector<std::string> problems;

  friend bool operator==(const ItemRecord&, const ItemRecord&) = default;
};

// Fills every field from `num_id` to `property_alias` from an item answer,
// reading the options at the moment each is needed, and sets `problems`. The freight payer is
// kept as the answer gives it: the package layout codes it when it writes the row.
void fillBasicInformation(ItemRecord& record, const XmlDocument& answer, std::string_view itemId,
                          const CopyOptions& options);
// Fills `desc`: the answer's description, cleaned.
void fillDescription(ItemRecord& record, const XmlDocument& answer, const CopyOptions& options);

// Title clean-up: "&amp;" -> " ", "amp;" -> "", "&apos;" -> "'", then each of
// * | < > . ? -> " ", then the replacement pairs in order.
std::string cleanTitle(std::string_view title, const std::array<ReplacementPair, 3>& replacements);
// Description clean-up: every raw quote doubled, "&quot;" -> two quotes,
// "," -> "，", "&lt;" -> "<", "&gt;" -> ">", "&amp;nbsp;" -> " ", CR LF
// removed, then the replacement pairs in order, each in the description's
// cleaned form (a quote in either text counts as two, a comma as "，").
std::string cleanDescription(std::string_view desc,
                             const std::array<ReplacementPair, 3>& replacements);

// "" -> "100", "onsale" -> "200", anything else unchanged.
std::string approveStatusCode(std::string_view value);
// A price as the price options make it: unchanged without "价格调整";
// otherwise price × percentage / 100 rounded half up to the places of the
// decimal-places box (copy/number_rule.h). A price that is no decimal
// number is left as it came, for the row to refuse by name.
AdjustedPrice optionPrice(std::string_view price, const CopyOptions& options);

}  // namespace tessaly
