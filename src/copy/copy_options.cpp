/*
 * MemoryCopyOptions keeps one CopyOptionValues behind a mutex; each getter copies one field under
 * it, while values() and set() copy the whole set. checkCopyOptions checks only the options that
 * are switched on.
 */
#include "copy/copy_options.h"

#include "copy/number_rule.h"
#include "copy/save_path.h"

namespace tessaly {

// A copy of every field taken under one lock, so the values belong together even while set() runs
// on another thread.
CopyOptionValues MemoryCopyOptions::values() const {
  std::lock_guard lock(m_mutex);
  return m_values;
}

void MemoryCopyOptions::set(CopyOptionValues values) {
  std::lock_guard lock(m_mutex);
  m_values = std::move(values);
}

// Through read(): the field is copied under the lock, so a later set() never changes a value
// already returned.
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

// Checks run in order (percent, decimals, stock, save path) and the first refusal is returned;
// with "价格调整" off, a bad percentage is never looked at.
Result<void> checkCopyOptions(const CopyOptions& options) {
  if (options.priceAdjust()) {
    if (Result<void> checked = checkPercent(options.pricePercent()); !checked) return checked;
    if (Result<void> checked = checkDecimals(options.priceDecimals()); !checked) return checked;
  }
  if (options.uniformStock()) {
    if (Result<void> checked = checkStock(options.stockValue()); !checked) return checked;
  }
  const std::filesystem::path savePath = options.savePath();
  // An empty save path passes here; CopyRun::start refuses it later with its own message.
  if (savePath.empty()) return {};
  return checkSavePath(savePath);
}

}  // namespace tessaly
