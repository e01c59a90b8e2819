#include "copy/copy_options.h"

#include <cstdio>

#include "copy/number_rule.h"
#include "copy/package_paths.h"
#include "text/code_page.h"

namespace tessaly {

CopyOptionValues MemoryCopyOptions::values() const {
  std::lock_guard lock(m_mutex);
  return m_values;
}

void MemoryCopyOptions::set(CopyOptionValues values) {
  std::lock_guard lock(m_mutex);
  m_values = std::move(values);
}

bool MemoryCopyOptions::downloadDescPictures() const {
  return read(&CopyOptionValues::downloadDescPictures);
}

bool MemoryCopyOptions::taobaoPicturesOnly() const {
  return read(&CopyOptionValues::taobaoPicturesOnly);
}

bool MemoryCopyOptions::priceAdjust() const { return read(&CopyOptionValues::priceAdjust); }

std::string MemoryCopyOptions::pricePercent() const {
  return read(&CopyOptionValues::pricePercent);
}

std::string MemoryCopyOptions::priceDecimals() const {
  return read(&CopyOptionValues::priceDecimals);
}

bool MemoryCopyOptions::uniformStock() const { return read(&CopyOptionValues::uniformStock); }

std::string MemoryCopyOptions::stockValue() const { return read(&CopyOptionValues::stockValue); }

std::array<ReplacementPair, 3> MemoryCopyOptions::replacements() const {
  return read(&CopyOptionValues::replacements);
}

PictureFailureMode MemoryCopyOptions::pictureFailureMode() const {
  return read(&CopyOptionValues::pictureFailureMode);
}

PackageFormat MemoryCopyOptions::packageFormat() const {
  return read(&CopyOptionValues::packageFormat);
}

std::filesystem::path MemoryCopyOptions::savePath() const {
  return read(&CopyOptionValues::savePath);
}

std::string copyOptionProblem(const CopyOptions& options) {
  std::string problem;
  if (options.priceAdjust()) {
    problem = percentProblem(options.pricePercent());
    if (problem.empty()) problem = decimalsProblem(options.priceDecimals());
  }
  if (problem.empty() && options.uniformStock()) problem = stockProblem(options.stockValue());
  if (problem.empty()) {
    const std::filesystem::path savePath = options.savePath();
    if (!savePath.empty()) problem = savePathProblem(savePath);
  }
  return problem;
}

std::filesystem::path saveFolder(const std::filesystem::path& savePath) {
  return savePath.parent_path();
}

std::filesystem::path saveBaseName(const std::filesystem::path& savePath) {
  const auto name = savePath.filename().native();
  return name.substr(0, name.find(std::filesystem::path::value_type{'.'}));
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

}  // namespace tessaly
