#pragma once

#include <array>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "shared/package_format.h"
#include "shared/result.h"

namespace tessaly {

// What happens to a description picture whose download stays empty.
enum class PictureFailureMode : int {
  keep = 1,             // "保持不变": the description keeps the remote address
  remove = 2,           // "删除图片": the address is removed from the description
  retryThenRemove = 3,  // "重新下载 仍失败删除": download once more, then remove
};

// One of the three find/replace pairs of the options page, GBK texts. An
// empty `from` does nothing.
struct ReplacementPair {
  std::string from;
  std::string to;

  friend bool operator==(const ReplacementPair&, const ReplacementPair&) = default;
};

// The copy options as the controls hold them right now. Every value is read
// at the moment it is used, so an option changed during a run affects the
// items that follow. The desktop program reads its controls, the command
// line and the tests keep fixed values (MemoryCopyOptions). Implementations
// must be callable from any worker thread at any time.
class CopyOptions {
 public:
  virtual ~CopyOptions() = default;

  // Check box "下载描述图片".
  virtual bool downloadDescPictures() const = 0;
  // Check box "只下载淘宝空间图片".
  virtual bool taobaoPicturesOnly() const = 0;
  // Check box "价格调整" and the percentage box beside it (GBK box text).
  virtual bool priceAdjust() const = 0;
  virtual std::string pricePercent() const = 0;
  // Decimal places for adjusted prices (GBK box text): empty keeps two, a
  // whole number keeps that many, at most two (copy/number_rule.h).
  virtual std::string priceDecimals() const = 0;
  // Check box "库存统一为" and its stock box (GBK box text).
  virtual bool uniformStock() const = 0;
  virtual std::string stockValue() const = 0;
  // The three find/replace pairs applied to titles and descriptions.
  virtual std::array<ReplacementPair, 3> replacements() const = 0;
  // The two numbers that only loading and saving the settings change.
  virtual PictureFailureMode pictureFailureMode() const = 0;
  virtual PackageFormat packageFormat() const = 0;
  // Full path of the package file (the save-path box).
  virtual std::filesystem::path savePath() const = 0;
};

// Plain values of every option; the defaults are those of the options form.
struct CopyOptionValues {
  bool downloadDescPictures = false;
  bool taobaoPicturesOnly = false;
  bool priceAdjust = false;
  std::string pricePercent = "100";
  std::string priceDecimals;
  bool uniformStock = false;
  std::string stockValue = "100";
  std::array<ReplacementPair, 3> replacements;
  PictureFailureMode pictureFailureMode = PictureFailureMode::retryThenRemove;
  PackageFormat packageFormat = PackageFormat::assistant5;
  std::filesystem::path savePath;
};

// Copy options kept in memory, safe to read and change from any thread.
class MemoryCopyOptions : public CopyOptions {
 public:
  MemoryCopyOptions() = default;
  explicit MemoryCopyOptions(CopyOptionValues values) : m_values(std::move(values)) {}

  CopyOptionValues values() const;
  void set(CopyOptionValues values);

  bool downloadDescPictures() const override;
  bool taobaoPicturesOnly() const override;
  bool priceAdjust() const override;
  std::string pricePercent() const override;
  std::string priceDecimals() const override;
  bool uniformStock() const override;
  std::string stockValue() const override;
  std::array<ReplacementPair, 3> replacements() const override;
  PictureFailureMode pictureFailureMode() const override;
  PackageFormat packageFormat() const override;
  std::filesystem::path savePath() const override;

 private:
  template <typename T>
  T read(T CopyOptionValues::*field) const {
    std::lock_guard lock(m_mutex);
    return m_values.*field;
  }

  mutable std::mutex m_mutex;
  CopyOptionValues m_values;
};

// Whether the options can be used for a copy. Refused: with "价格调整" on,
// a percentage or decimal places the number rule refuses
// (copy/number_rule.h); with "库存统一为" on, a stock it refuses; a save
// path the package rows cannot name (checkSavePath, copy/save_path.h). The
// window and the command line both ask this before a run, so both refuse
// the same values with the same message.
Result<void> checkCopyOptions(const CopyOptions& options);

}  // namespace tessaly
