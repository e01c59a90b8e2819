/*
 * Turns one XML item answer of the API into the GBK fields of an ItemRecord. fillBasicInformation
 * reads each field under the item_get_response/item/ path, cleans the title, adjusts prices
 * through optionPrice and builds the SKU list. fillDescription cleans the description on its own.
 * Price and stock problems are added to the record's problems instead of stopping the fill, so one
 * call reports them all. The options' replacement pairs run after the built-in clean-ups of title
 * and description.
 */
#include "copy/item_record.h"

#include <cstdint>

#include "text/code_page.h"
#include "text/gbk_replace.h"
#include "text/trim.h"
#include "xml/xml_document.h"

namespace tessaly {

namespace {

constexpr std::string_view kItem = "item_get_response/item/";
// Converted to GBK once, on first use; every comma in a description is swapped for this text.
const std::string& fullWidthComma() {
  static const std::string comma = utf8ToGbk("，");
  return comma;
}

// Field paths are relative to the item element: "skus/@2/price" reads
// item_get_response/item/skus/@2/price.
std::string itemText(const XmlDocument& answer, std::string_view field) {
  std::string path(kItem);
  path += field;
  return answer.text(path);
}

// The pairs run in array order, each on the result of the one before, so a pair can change text
// that an earlier pair produced.
std::string applyReplacements(std::string text, const std::array<ReplacementPair, 3>& pairs) {
  for (const ReplacementPair& pair : pairs) text = replaceGbk(text, pair.from, pair.to);
  return text;
}

std::string appendPropsEnd(std::string props) {
  // A list that ends in ";" is closed already; a second ";" would add an
  // empty property.
  if (!props.empty() && props.back() == ';') return props;
  if (props.rfind(';') == 0) return props;
  return props + ";";
}

// The price as the options make it; why it cannot be written goes to
// `problems`.
std::string priceOf(std::string_view price, const CopyOptions& options,
                    std::vector<std::string>& problems) {
  // A failed adjustment still returns the price as it came, so the field is filled and only the
  // problem marks the item.
  AdjustedPrice adjusted = optionPrice(price, options);
  if (!adjusted.problem.empty()) problems.push_back(std::move(adjusted.problem));
  return std::move(adjusted.text);
}

std::string buildSkuProps(const XmlDocument& answer, const CopyOptions& options,
                          std::vector<std::string>& problems) {
  std::string skuProps;
  const std::int32_t count = answer.childCount("item_get_response/item/skus");
  const bool uniformStock = options.uniformStock();
  const std::string stock = uniformStock ? options.stockValue() : std::string();
  // The uniform stock is checked once, and only when there is an SKU to write it into; a refused
  // stock is still written into every entry and gives one problem.
  if (uniformStock && count > 0) {
    if (const Result<void> checked = checkStock(stock); !checked) {
      problems.push_back(checked.failure().detail);
    }
  }
  for (std::int32_t k = 1; k <= count; ++k) {
    const std::string prefix = "skus/@" + std::to_string(k);
    const std::string price = priceOf(itemText(answer, prefix + "/price"), options, problems);
    const std::string quantity = uniformStock ? stock : itemText(answer, prefix + "/quantity");
    const std::string outerId = itemText(answer, prefix + "/outer_id");
    const std::string properties = itemText(answer, prefix + "/properties");
    // Only leading blanks can go: the entry ends in ";".
    skuProps += trimText(price + ":" + quantity + ":" + outerId + ":" + properties + ";");
  }
  // The list gets a closing ";" after its last entry: one SKU of price 10, quantity 5, outer id A
  // and properties 1:2 gives "10:5:A:1:2;;", and an item without SKUs gives ";".
  return skuProps + ";";
}

}  // namespace

std::string cleanTitle(std::string_view title, const std::array<ReplacementPair, 3>& replacements) {
  // "&amp;" goes first so that an "amp;" left over from a doubled escape is removed next:
  // "a&amp;amp;b" becomes "a amp;b", then "a b".
  std::string text = replaceGbk(title, "&amp;", " ");
  text = replaceGbk(text, "amp;", "");
  text = replaceGbk(text, "&apos;", "'");
  // These marks are gone before the pairs run, so a pair whose from text holds one of them no
  // longer matches.
  for (std::string_view mark : {"*", "|", "<", ">", ".", "?"}) text = replaceGbk(text, mark, " ");
  return applyReplacements(std::move(text), replacements);
}

std::string cleanDescription(std::string_view desc,
                             const std::array<ReplacementPair, 3>& replacements) {
  // Raw quotes are doubled before "&quot;" becomes two quotes, so those quotes are not doubled
  // again: a"b&quot; becomes a""b"".
  std::string text = replaceGbk(desc, "\"", "\"\"");
  text = replaceGbk(text, "&quot;", "\"\"");
  text = replaceGbk(text, ",", fullWidthComma());
  text = replaceGbk(text, "&lt;", "<");
  text = replaceGbk(text, "&gt;", ">");
  text = replaceGbk(text, "&amp;nbsp;", " ");
  text = replaceGbk(text, "\r\n", "");
  // The pairs meet the description in its cleaned form, so they are put in
  // that form too: their quotes stay doubled and their commas full-width.
  for (const ReplacementPair& pair : replacements) {
    auto cleaned = [](std::string_view part) {
      return replaceGbk(replaceGbk(part, "\"", "\"\""), ",", fullWidthComma());
    };
    text = replaceGbk(text, cleaned(pair.from), cleaned(pair.to));
  }
  return text;
}

std::string approveStatusCode(std::string_view value) {
  if (value.empty()) return "100";
  if (value == "onsale") return "200";
  return std::string(value);
}

AdjustedPrice optionPrice(std::string_view price, const CopyOptions& options) {
  // Without the adjustment, or with a non-empty price that is no decimal number, the price passes
  // through with no problem; an empty price is adjusted as 0 and so comes back with the
  // below-one-cent problem.
  if (!options.priceAdjust() || (!price.empty() && !isDecimalNumberText(price))) {
    return {std::string(price), {}};
  }
  // Read again here: the window's boxes may have changed since the run
  // checked them.
  const std::string percent = options.pricePercent();
  const std::string decimals = options.priceDecimals();
  if (Result<void> checked = checkPercent(percent); !checked) {
    return {std::string(price), checked.failure().detail};
  }
  if (Result<void> checked = checkDecimals(decimals); !checked) {
    return {std::string(price), checked.failure().detail};
  }
  return adjustPrice(price, percent, priceDecimalPlaces(decimals));
}

void fillBasicInformation(ItemRecord& record, const XmlDocument& answer, std::string_view itemId,
                          const CopyOptions& options) {
  // Cleared first so that a reused record carries only this answer's problems; the price and then
  // the SKU list add to it.
  record.problems.clear();
  record.num_id = std::string(itemId);
  record.title = cleanTitle(itemText(answer, "title"), options.replacements());
  record.cid = itemText(answer, "cid");
  record.seller_cids = itemText(answer, "seller_cids");
  record.state = itemText(answer, "location/state");
  record.city = itemText(answer, "location/city");
  record.price = priceOf(itemText(answer, "price"), options, record.problems);
  record.num = itemText(answer, "num");
  record.valid_thru = itemText(answer, "valid_thru");
  record.freight_payer = itemText(answer, "freight_payer");
  record.ems_fee = itemText(answer, "ems_fee");
  record.express_fee = itemText(answer, "express_fee");
  record.post_fee = itemText(answer, "post_fee");
  record.list_time = itemText(answer, "list_time");
  record.props = appendPropsEnd(itemText(answer, "props"));
  record.modified = itemText(answer, "modified");
  record.approve_status = approveStatusCode(itemText(answer, "approve_status"));
  // Any value but "true", an empty one included, becomes "0".
  record.has_warranty = itemText(answer, "has_warranty") == "true" ? "1" : "0";
  record.skuProps = buildSkuProps(answer, options, record.problems);
  record.input_pids = itemText(answer, "input_pids");
  record.input_str = itemText(answer, "input_str");
  record.outer_id = itemText(answer, "outer_id");
  // Unlike props, the closing ";" is added even when the alias already ends in one.
  record.property_alias = itemText(answer, "property_alias") + ";";
}

void fillDescription(ItemRecord& record, const XmlDocument& answer, const CopyOptions& options) {
  record.desc = cleanDescription(itemText(answer, "desc"), options.replacements());
}

}  // namespace tessaly
