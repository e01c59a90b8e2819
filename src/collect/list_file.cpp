#include "collect/list_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "shared/path_text.h"
#include "shared/pending_file.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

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

std::vector<ItemListRow> parseListFile(std::string_view text) {
  std::vector<ItemListRow> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    const std::vector<std::string_view> parts = splitFields(line);
    if (parts.size() != 4) continue;
    rows.push_back({std::string(parts[0]), std::string(parts[2]), std::string(parts[3]),
                    std::string(parts[1])});
  }
  return rows;
}

ListFileResult exportListFile(const std::filesystem::path& path,
                              const std::vector<ItemListRow>& rows) {
  static const std::string failed = utf8ToGbk("宝贝列表导出失败：");
  ListFileResult result;
  std::string error;
  result.ok = writeWholeFile(path, listFileText(rows), &error);
  if (!result.ok) result.error = failed + gbkFromPath(path) + " (" + error + ")";
  return result;
}

ListFileResult importListFile(const std::filesystem::path& path) {
  static const std::string failed = utf8ToGbk("无法读取宝贝列表文件：");
  ListFileResult result;
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad() || std::filesystem::is_directory(path)) {
    const std::string reason = errno != 0 ? std::strerror(errno) : "not a readable file";
    result.error = failed + gbkFromPath(path) + " (" + reason + ")";
    return result;
  }
  result.ok = true;
  result.rows = parseListFile(text.str());
  return result;
}

}  // namespace tessaly
