/*
 * Derives where a package is saved from one path: the package file, the folder holding it, its
 * base name and the picture folder beside it, and it checks that path before saving. packageFolder
 * is saveFolder joined with saveBaseName. newPackagePath and checkSavePath both go through
 * packageFolder, so the picture folder is always the file name cut at its first dot.
 * newPackagePath builds a GBK name plus the date and counts up a suffix until neither the file nor
 * its picture folder exists. checkSavePath refuses an empty base name, a quote or marker in the
 * absolute path, and a picture folder name held by a non-folder.
 */
#include "copy/save_path.h"

#include <cstdio>

#include "copy/marker_quote.h"
#include "copy/package_paths.h"
#include "shared/path_text.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

// Typed as the path's native character so it can be searched for in native() strings, narrow or
// wide.
constexpr std::filesystem::path::value_type kDot{'.'};

// Refuses what in the absolute path would break the rows' local picture
// addresses.
Result<void> checkQuotes(const std::filesystem::path& savePath) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(savePath, error);
  // When the path cannot be made absolute, the check still runs on the path as given.
  if (error) absolute = savePath;
  const std::string text = gbkFromPath(absolute);
  // A marker counts only on whole characters, as the rows replace it.
  const bool marker = replaceGbk(text, kMarkerQuote, "") != text;
  // The path passes only when it holds neither a double quote nor the marker.
  if (text.find('"') == std::string::npos && !marker) return {};
  return settingRefusal(utf8ToGbk("保存路径不能含有双引号（\"）或“|*|”：") + text);
}

}  // namespace

std::filesystem::path packageFileFor(const std::filesystem::path& chosen) {
  // Only the file name is searched, so a dot in a folder name (as in "v1.2/shop") still gets
  // ".csv" added.
  if (chosen.filename().native().find(kDot) != std::filesystem::path::string_type::npos)
    return chosen;
  std::filesystem::path withExtension = chosen;
  withExtension += ".csv";
  return withExtension;
}

std::filesystem::path saveFolder(const std::filesystem::path& savePath) {
  return savePath.parent_path();
}

std::filesystem::path saveBaseName(const std::filesystem::path& savePath) {
  const auto name = savePath.filename().native();
  // With no dot, find gives npos and the whole name is kept; a name starting with "." gives an
  // empty base name, which checkSavePath refuses.
  return name.substr(0, name.find(kDot));
}

std::filesystem::path packageFolder(const std::filesystem::path& savePath) {
  return saveFolder(savePath) / saveBaseName(savePath);
}

std::filesystem::path newPackagePath(const std::filesystem::path& folder, std::string_view name,
                                     const Clock& clock) {
  static const std::string unnamed = utf8ToGbk("宝贝数据包");
  constexpr std::size_t kMaxNameBytes = 40;
  std::string base;
  const std::string portable = portableFolderName(name.empty() ? unnamed : name);
  for (std::size_t at = 0; at < portable.size();) {
    const std::size_t length = gbkCharLength(portable, at);
    // Stops before the first character that would pass 40 bytes, so a two-byte character is never
    // split: with 39 bytes held, a two-byte character ends the name at 39.
    if (base.size() + length > kMaxNameBytes) break;
    // No GBK trail byte is a ".", so a "." byte is always the character.
    base += length == 1 && portable[at] == '.' ? std::string("_") : portable.substr(at, length);
    at += length;
  }
  const LocalTime now = clock.now();
  char date[16];
  std::snprintf(date, sizeof date, "-%04d-%02d-%02d", now.year, now.month, now.day);
  base += date;
  std::string stem = base;
  // The first try is the bare stem; the second gets "-2", the third "-3".
  for (int n = 2;; ++n) {
    const std::filesystem::path path = folder / pathFromGbk(stem + ".csv");
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored) &&
        !std::filesystem::exists(packageFolder(path), ignored)) {
      return path;
    }
    stem = base + "-" + std::to_string(n);
  }
}

Result<void> checkSavePath(const std::filesystem::path& savePath) {
  if (saveBaseName(savePath).empty()) return settingRefusal(utf8ToGbk("请检查文件名是否正确！"));
  if (Result<void> checked = checkQuotes(savePath); !checked) return checked;
  const std::filesystem::path pictures = packageFolder(savePath);
  std::error_code error;
  // An existing folder is accepted, as pictures go into it; an error from exists counts as absent.
  if (std::filesystem::exists(pictures, error) && !std::filesystem::is_directory(pictures, error)) {
    return settingRefusal(utf8ToGbk("图片文件夹的名字已被一个文件占用，请换一个数据包文件名：") +
                          gbkFromPath(pictures));
  }
  return {};
}

}  // namespace tessaly
