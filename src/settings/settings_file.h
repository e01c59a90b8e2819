#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "shared/package_format.h"

namespace tessaly {

// The failure-handling list of the settings page, in list order.
enum class FailureListItem { none = -1, keep = 0, remove = 1, retryThenRemove = 2 };

// The option controls of the settings page ("宝贝采集设置") as loading and
// saving see them. Texts are GBK.
struct SettingsControls {
  bool downloadDescPictures = false;  // 选择框6
  bool taobaoPicturesOnly = false;    // 选择框7
  bool taobaoPicturesOnlyEnabled = true;
  bool priceAdjust = false;                             // 选择框1
  bool uniformStock = false;                            // 选择框2
  FailureListItem failureItem = FailureListItem::none;  // 组合框1
  std::string pricePercent = "100";                     // 编辑框4
  std::string priceDecimals = "0";                      // 编辑框6
  std::string stockValue = "100";                       // 编辑框5
  std::array<std::string, 3> findTexts;                 // 价格1, 价格2, 价格3
  std::array<std::string, 3> replaceTexts;              // 价格11, 价格22, 价格33
  bool format4Selected = false;                         // 单选框1; 单选框2 otherwise

  friend bool operator==(const SettingsControls&, const SettingsControls&) = default;
};

// The two option numbers that only loading and saving change (0 and
// nothing before the first load).
struct SettingsNumbers {
  int pictureFailureMode = 0;
  std::optional<PackageFormat> packageFormat;
};

// HOME/options/options.ini
std::filesystem::path settingsFilePath(const std::filesystem::path& home);

// Fills the controls and the numbers from the settings file. A missing file
// or key reads as an empty value.
void loadSettings(const std::filesystem::path& file, SettingsControls& controls,
                  SettingsNumbers& numbers);

enum class SaveResult {
  saved,          // show "已经保存！" titled "提示"
  noFailureMode,  // show "请设置图片下载失败处理方式"; only the check boxes were written
  writeFailed,    // the file could not be written; tell the user which file
};

// Writes the controls into the settings file, key by key, and updates the
// numbers. The folder "options" is created when it is missing.
SaveResult saveSettings(const std::filesystem::path& file, const SettingsControls& controls,
                        SettingsNumbers& numbers);

}  // namespace tessaly
