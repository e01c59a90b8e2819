/*
 * Compares the run definition recorded in a journal with the one asked for now, and turns the
 * first difference into a RunMismatch. Two functions then word it: one in GBK Chinese and one in
 * UTF-8 English. The checks go in a fixed order: format, then item list, then options. So at most
 * one kind is reported even when several things differ. Option lines are matched against a table
 * of setting labels and value words so they can be shown as the settings page names them.
 */
#include "copy/run_mismatch.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "copy/run_journal.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// Splits on newlines, and a last line with no newline still counts. Empty text gives no lines at
// all.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The settings page's name of each option a run definition records
// (runDefinition names them), and the words for its recorded values (UTF-8).
struct OptionWords {
  std::string_view name;
  const char* label;
  std::array<std::pair<std::string_view, const char*>, 3> values;
};

// Each values array has three slots, and shorter lists are padded with entries whose word is null.
// That is why chineseOption skips null words.
constexpr std::array kOptionWords{
    OptionWords{"desc-pictures", "下载描述图片", {{{"1", "是"}, {"0", "否"}}}},
    OptionWords{"taobao-only", "只下载淘宝空间图片", {{{"1", "是"}, {"0", "否"}}}},
    OptionWords{"failure-mode",
                "描述图片下载失败处理方式",
                {{{"1", "保持不变"}, {"2", "删除图片"}, {"3", "重新下载 仍失败删除"}}}},
    OptionWords{"percent", "宝贝价格（％）", {{{"off", "不调整"}}}},
    OptionWords{"decimals", "保留小数位", {}},
    OptionWords{"stock", "宝贝库存", {{{"as listed", "不统一"}}}},
    OptionWords{"replace", "替换", {}},
};

// "宝贝价格（％）：不调整" for "percent=off" (GBK); "无" for no line.
std::string chineseOption(const std::string& line) {
  // An empty line means that side had no more option lines.
  if (line.empty()) return utf8ToGbk("无");
  // A line with no '=' is treated as a name with an empty value.
  const std::size_t equals = line.find('=');
  const std::string_view name = std::string_view(line).substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
  for (const OptionWords& words : kOptionWords) {
    if (words.name != name) continue;
    std::string shown = value;
    // A value with no word is shown as recorded. For example, "decimals=2" becomes that option's
    // label followed by "2".
    for (const auto& [recorded, chinese] : words.values) {
      if (chinese != nullptr && recorded == value) shown = utf8ToGbk(chinese);
    }
    return utf8ToGbk(std::string(words.label) + "：") + shown;
  }
  // A name not in the table is shown as the raw line.
  return line;
}

std::string chineseFormat(PackageFormat format) {
  return utf8ToGbk("淘宝助理" + std::string(packageFormatText(format)) + ".X");
}

}  // namespace

RunMismatch definitionMismatch(const RunDefinition& recorded, const RunDefinition& wanted) {
  RunMismatch mismatch;
  if (recorded.format != wanted.format) {
    mismatch.kind = RunMismatchKind::otherFormat;
    mismatch.recordedFormat = recorded.format;
    mismatch.wantedFormat = wanted.format;
  } else if (recorded.itemIds != wanted.itemIds) {
    // Counts the recorded ids that are absent from the wanted list, checking each id against a
    // hash set.
    const std::unordered_set<std::string> listed(wanted.itemIds.begin(), wanted.itemIds.end());
    mismatch.missingItems = static_cast<std::size_t>(
        std::count_if(recorded.itemIds.begin(), recorded.itemIds.end(),
                      [&](const std::string& id) { return !listed.contains(id); }));
    mismatch.recordedItems = recorded.itemIds.size();
    // Example: recorded [a,b,c] and wanted [c,a,b] give 0 missing and equal sizes, so the result
    // is otherOrder. Recorded [a,b] and wanted [a,b,c] also give 0 missing, but the sizes differ,
    // so the result is otherList.
    mismatch.kind = mismatch.missingItems == 0 && recorded.itemIds.size() == wanted.itemIds.size()
                        ? RunMismatchKind::otherOrder
                        : RunMismatchKind::otherList;
  } else if (recorded.options != wanted.options) {
    const std::vector<std::string> before = linesOf(recorded.options);
    const std::vector<std::string> now = linesOf(wanted.options);
    // The two-range mismatch stops at the shorter list. When one list is a prefix of the other,
    // that side's iterator ends up at end() and its option stays empty.
    const auto [was, is] = std::mismatch(before.begin(), before.end(), now.begin(), now.end());
    mismatch.kind = RunMismatchKind::otherOptions;
    if (was != before.end()) mismatch.recordedOption = *was;
    if (is != now.end()) mismatch.wantedOption = *is;
  }
  return mismatch;
}

// Every part is GBK: the fixed words are converted, and the option lines are GBK as recorded. For
// none, an empty string is returned.
std::string chineseMismatchText(const RunMismatch& mismatch) {
  switch (mismatch.kind) {
    case RunMismatchKind::otherFormat:
      return utf8ToGbk("它生成") + chineseFormat(mismatch.recordedFormat) +
             utf8ToGbk("数据，现在选的是") + chineseFormat(mismatch.wantedFormat);
    case RunMismatchKind::otherOrder:
      return utf8ToGbk("它复制的宝贝相同，但顺序不同");
    case RunMismatchKind::otherList:
      return utf8ToGbk("它复制的是另一个宝贝列表（共 " + std::to_string(mismatch.recordedItems) +
                       " 个宝贝，其中 " + std::to_string(mismatch.missingItems) +
                       " 个不在现在的列表中）");
    case RunMismatchKind::otherOptions:
      return utf8ToGbk("它开始时的设置是“") + chineseOption(mismatch.recordedOption) +
             utf8ToGbk("”，现在是“") + chineseOption(mismatch.wantedOption) + utf8ToGbk("”");
    case RunMismatchKind::none:
      break;
  }
  return {};
}

std::string englishMismatchText(const RunMismatch& mismatch) {
  const auto option = [](const std::string& line) {
    // Option lines are stored as GBK, so they are converted to UTF-8 for the command line. A side
    // with no line reads "nothing more".
    return line.empty() ? std::string("nothing more") : gbkToUtf8(line);
  };
  switch (mismatch.kind) {
    case RunMismatchKind::otherFormat:
      return "it writes a format " + std::string(packageFormatText(mismatch.recordedFormat)) +
             " package, not format " + std::string(packageFormatText(mismatch.wantedFormat));
    case RunMismatchKind::otherOrder:
      return "it copies the same items in another order";
    case RunMismatchKind::otherList:
      return "it copies another item list (" + std::to_string(mismatch.recordedItems) + " items, " +
             std::to_string(mismatch.missingItems) + " of them not in this one)";
    case RunMismatchKind::otherOptions:
      return "it was started with " + option(mismatch.recordedOption) + ", not " +
             option(mismatch.wantedOption);
    case RunMismatchKind::none:
      break;
  }
  return {};
}

}  // namespace tessaly
