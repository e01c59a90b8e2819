/*
 * Carries out the item-list commands on the window's thread: each one reads or changes the shared
 * ItemList, then reports through the front end by the item count label or a message box. Deleting,
 * clearing and importing refresh the count after the list changes. Export, import and the
 * spreadsheet show the GBK detail text the file helpers return when they fail. The example
 * addresses come from the configured hosts, chosen by mode.
 */
#include "collect/item_list_commands.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "collect/list_file.h"
#include "collect/spreadsheet_file.h"
#include "text/ascii_text.h"
#include "text/code_page.h"
#include "text/trim.h"

namespace tessaly {

namespace {

// Converted to GBK once, on first use, and shared by every failure message.
const std::string& messageTitle() {
  static const std::string title = utf8ToGbk("提示");
  return title;
}

// A message box has room for this many refused lines; the rest are counted.
constexpr std::size_t kRefusedLinesShown = 20;

}  // namespace

void deleteSelectedRowsOf(ItemList& list, const std::vector<std::size_t>& selectedRows) {
  std::vector<std::size_t> rows = selectedRows;
  // From the bottom up, so each removal leaves the indexes still to come valid.
  std::sort(rows.begin(), rows.end(), std::greater<>());
  // After the descending sort equal indexes sit together, so unique drops repeats; {2, 5, 2}
  // becomes 5, 2.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (std::size_t index : rows) list.removeAt(index);
}

std::string exampleShopAddress(const HostConfig& hosts) {
  if (hosts.exampleShop.empty()) return {};
  return "http://" + hosts.exampleShop + "/?spm=2013.1.1000126.21.RMDUSH";
}

std::string exampleAddress(const HostConfig& hosts, CollectMode mode) {
  switch (mode) {
    case CollectMode::singleItem:
      return hosts.exampleItem;
    case CollectMode::list:
      return hosts.exampleList;
    case CollectMode::shop:
      return exampleShopAddress(hosts);
    case CollectMode::none:
      break;
  }
  // None ends here, as would any value outside the four listed.
  return {};
}

ItemListCommands::ItemListCommands(ItemList& list, CollectFrontEnd& frontEnd, HostConfig hosts,
                                   std::filesystem::path programFolder)
    : m_list(list),
      m_frontEnd(frontEnd),
      m_hosts(std::move(hosts)),
      m_programFolder(std::move(programFolder)) {}

void ItemListCommands::deleteSelectedRows(const std::vector<std::size_t>& selectedRows) {
  deleteSelectedRowsOf(m_list, selectedRows);
  m_frontEnd.setItemCount(m_list.size());
}

void ItemListCommands::clearList() {
  m_list.clear();
  m_frontEnd.setItemCount(0);
}

std::string ItemListCommands::itemAddress(std::optional<std::size_t> currentRow) const {
  // Empty when no row is current or the row no longer exists in the list.
  if (!currentRow) return {};
  const std::optional<ItemListRow> row = m_list.row(*currentRow);
  return row ? row->address : std::string();
}

std::string ItemListCommands::itemName(std::optional<std::size_t> currentRow) const {
  if (!currentRow) return {};
  const std::optional<ItemListRow> row = m_list.row(*currentRow);
  return row ? row->name : std::string();
}

std::string ItemListCommands::webAddress(std::optional<std::size_t> currentRow) const {
  std::string address = trimText(itemAddress(currentRow));
  const std::string scheme = lowerAscii(address.substr(0, address.find("://") + 3));
  // A file:, smb: or program path would have the system run or open it.
  if (scheme != "http://" && scheme != "https://") return {};
  return address;
}

bool ItemListCommands::exportList(const std::filesystem::path& path) {
  static const std::string exported = utf8ToGbk("宝贝列表已经成功导出！");
  // An empty list returns false with no message at all.
  if (!hasRows()) return false;
  if (const Result<void> written = exportListFile(path, m_list.rows()); !written) {
    m_frontEnd.showMessage(messageTitle(), written.failure().detail);
    return false;
  }
  m_frontEnd.showMessage({}, exported);
  return true;
}

bool ItemListCommands::importList(const std::filesystem::path& path) {
  static const std::string imported = utf8ToGbk("已经成功导入宝贝列表！");
  static const std::string title = utf8ToGbk("温馨提示：");
  static const std::string someRefused =
      utf8ToGbk("导入了 %1 个宝贝。以下 %2 行没有导入（宝贝ID只能是数字）：");
  Result<ListFileRows> read = importListFile(path);
  if (!read) {
    m_frontEnd.showMessage(messageTitle(), read.failure().detail);
    return false;
  }
  // Repeats are dropped before the count is taken, so %1 counts only rows that reach the list.
  const std::size_t repeats = dropRepeatedIds(read->rows);
  const std::size_t rowCount = read->rows.size();
  // Reached only after the file was read, so a read failure above leaves the list as it was.
  m_list.replaceAll(std::move(read->rows));
  m_frontEnd.setItemCount(m_list.size());
  // The repeat note goes on its own line after whichever message follows.
  const std::string repeatsLeftOut =
      repeats == 0 ? std::string()
                   : "\r\n" + utf8ToGbk(std::to_string(repeats) + " 个重复的宝贝没有再导入。");
  if (read->refused.empty()) {
    m_frontEnd.showMessage(title, imported + repeatsLeftOut);
    return true;
  }
  std::string text = someRefused;
  // Each placeholder occurs once in the template, so both finds succeed.
  text.replace(text.find("%1"), 2, std::to_string(rowCount));
  text.replace(text.find("%2"), 2, std::to_string(read->refused.size()));
  // At most kRefusedLinesShown lines are listed, then one line counting the rest.
  for (const std::string& line : refusedListLineTexts(read->refused, kRefusedLinesShown)) {
    text += "\r\n" + line;
  }
  m_frontEnd.showMessage(title, text + repeatsLeftOut);
  return true;
}

std::optional<std::filesystem::path> ItemListCommands::writeSpreadsheet() {
  static const std::string tooMany =
      utf8ToGbk("表格只能容纳前 %1 个宝贝，其余 %2 个宝贝没有写入表格。");
  const std::filesystem::path path = m_programFolder / "temp.xls";
  const std::vector<ItemListRow> rows = m_list.rows();
  const std::string error = writeSpreadsheetFile(path, rows);
  if (!error.empty()) {
    m_frontEnd.showMessage(messageTitle(), error);
    return std::nullopt;
  }
  // A sheet holds fewer rows than a list may: say so rather than hide it.
  const std::size_t fits = kSpreadsheetMaxRows - 1;
  if (rows.size() > fits) {
    std::string text = tooMany;
    text.replace(text.find("%1"), 2, std::to_string(fits));
    text.replace(text.find("%2"), 2, std::to_string(rows.size() - fits));
    m_frontEnd.showMessage(messageTitle(), text);
  }
  return path;
}

void ItemListCommands::putExampleAddress(AddressBoxControl& addressBox, CollectMode mode) {
  const std::string address = exampleAddress(m_hosts, mode);
  // An empty example leaves the box's current text alone.
  if (!address.empty()) addressBox.setText(address);
}

}  // namespace tessaly
