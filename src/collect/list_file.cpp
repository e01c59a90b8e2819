/*
 * Reads and writes the item list file, one row per line, with fields joined by
 * kListFieldSeparator. Import reads the whole file as bytes; parseListFile sorts its lines into
 * accepted rows and refused lines with their numbers, dropRepeatedIds then keeps the first row for
 * each id, and refusedListLineTexts turns refused lines into GBK message lines. Export writes
 * listFileText through writeWholeFile and, on failure, wraps the detail with the path in GBK.
 */
#include "collect/list_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_set>
#include <utility>

#include "shared/path_text.h"
#include "shared/pending_file.h"
#include "text/code_page.h"
#include "text/trim.h"

namespace tessaly {

namespace {

// A line without a separator gives one part, and a trailing separator gives a final empty part:
// "a||" splits into "a" and "".
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = line.find(kListFieldSeparator); at != std::string_view::npos;
       at = line.find(kListFieldSeparator, start)) {
    parts.push_back(line.substr(start, at - start));
    start = at + kListFieldSeparator.size();
  }
  parts.push_back(line.substr(start));
  return parts;
}

}  // namespace

ListFileRows parseListFile(std::string_view text) {
  ListFileRows read;
  std::size_t lineNumber = 0;
  // Line numbers count blank lines too; a last line without a newline is still read.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Drops the CR of a CRLF ending so it does not stick to the address field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    ++lineNumber;
    // Blank or whitespace-only lines are skipped without being refused.
    if (trimText(line).empty()) continue;
    const std::vector<std::string_view> parts = splitFields(line);
    // Only exactly four fields with a digit id make a row; the id is the second field but is
    // stored last.
    if (parts.size() == 4 && isItemId(parts[1])) {
      read.rows.push_back({std::string(parts[0]), std::string(parts[2]), std::string(parts[3]),
                           std::string(parts[1])});
      continue;
    }
    // Fewer than four fields leave the id empty, and the message then names the four-field form.
    RefusedListLine refused{lineNumber, parts.size(), {}};
    if (parts.size() >= 4) {
      // The name is the first field, the price and the address the last two.
      const std::size_t from = parts[1].data() - line.data();
      const std::size_t to =
          parts[parts.size() - 3].data() + parts[parts.size() - 3].size() - line.data();
      refused.itemId = std::string(line.substr(from, to - from));
    }
    read.refused.push_back(std::move(refused));
  }
  return read;
}

std::vector<std::string> refusedListLineTexts(const std::vector<RefusedListLine>& refused,
                                              std::size_t shown) {
  static const std::string row = utf8ToGbk("第");
  static const std::string idIs = utf8ToGbk("行：宝贝ID“");
  static const std::string notDigits = utf8ToGbk("”不是数字");
  static const std::string notFourFields = utf8ToGbk("行：不是“名称||ID||价格||地址”四项");
  static const std::string more = utf8ToGbk("另有 %1 行同样没有导入");
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < refused.size() && i < shown; ++i) {
    const RefusedListLine& line = refused[i];
    const std::string number = row + std::to_string(line.lineNumber);
    texts.push_back(line.fieldCount < 4 ? number + notFourFields
                                        : number + idIs + line.itemId + notDigits);
  }
  if (refused.size() > shown) {
    std::string text = more;
    text.replace(text.find("%1"), 2, std::to_string(refused.size() - shown));
    texts.push_back(std::move(text));
  }
  return texts;
}

Result<void> exportListFile(const std::filesystem::path& path,
                            const std::vector<ItemListRow>& rows) {
  static const std::string failed = utf8ToGbk("宝贝列表导出失败：");
  const Result<void> written = writeWholeFile(path, listFileText(rows));
  if (written) return {};
  const std::string where = gbkFromPath(path);
  return Failure{written.failure().kind, where,
                 failed + where + " (" + written.failure().detail + ")"};
}

Result<ListFileRows> importListFile(const std::filesystem::path& path) {
  static const std::string failed = utf8ToGbk("无法读取宝贝列表文件：");
  // Cleared so a value left by an earlier call is not reported as this read's reason.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // A directory can open without error, so it is tested apart; with errno still 0 the reason is
  // "not a readable file".
  if (!in || in.bad() || std::filesystem::is_directory(path)) {
    const std::error_code code(errno, std::generic_category());
    const std::string reason = errno != 0 ? std::strerror(errno) : "not a readable file";
    const std::string where = gbkFromPath(path);
    return Failure{fileFailureKind(code), where, failed + where + " (" + reason + ")"};
  }
  return parseListFile(text.str());
}

std::size_t dropRepeatedIds(std::vector<ItemListRow>& rows) {
  std::unordered_set<std::string> seen;
  const auto repeated = std::remove_if(rows.begin(), rows.end(), [&seen](const ItemListRow& row) {
    // insert fails for an id already seen, so the first row keeps it; remove_if keeps the order of
    // the rows it keeps, and ids 7, 8, 7 leave 7, 8 and return 1.
    return !seen.insert(row.id).second;
  });
  const auto count = static_cast<std::size_t>(rows.end() - repeated);
  rows.erase(repeated, rows.end());
  return count;
}

}  // namespace tessaly
