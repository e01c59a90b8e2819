/*
 * Builds the item list file text: each row's four fields joined by the separator, each line ended
 * by "\r\n", then the whole text trimmed.
 */
#include "shared/list_file_text.h"

#include "text/trim.h"

namespace tessaly {

std::string listFileText(const std::vector<ItemListRow>& rows) {
  std::string text;
  for (const ItemListRow& row : rows) {
    text.append(row.name).append(kListFieldSeparator).append(row.id);
    text.append(kListFieldSeparator).append(row.price).append(kListFieldSeparator);
    text.append(row.address).append("\r\n");
  }
  return trimText(text);
}

}  // namespace tessaly
