/*
 * Moves the settings dialog's controls to and from HOME/options/options.ini. loadSettings reads
 * one IniFile once. saveSettings writes each key with its own writeProfileString call, so every
 * key loads and saves the whole file. Tables pair each section and key with a member pointer into
 * SettingsControls, so loading and saving walk the same lists. Both directions also set
 * SettingsNumbers from the failure mode and the package format.
 */
#include "settings/settings_file.h"

#include <system_error>

#include "settings/ini_file.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// How a check box is stored: "真" when ticked, "假" when not.
const std::string& trueText() {
  // Converted once, on first use; the bytes compared and stored are GBK.
  static const std::string text = utf8ToGbk("真");
  return text;
}

const std::string& falseText() {
  static const std::string text = utf8ToGbk("假");
  return text;
}

// The replacement keys in box order: the new texts of pairs two and three
// are stored under "to3" and "to2", and stay so for files already written.
constexpr std::array<const char*, 3> kFindKeys = {"1", "2", "3"};
constexpr std::array<const char*, 3> kReplaceKeys = {"to1", "to3", "to2"};

struct CheckKey {
  const char* section;
  const char* key;
  bool SettingsControls::*box;
};

constexpr std::array<CheckKey, 4> kCheckKeys = {{
    {"DL_PIC", "download", &SettingsControls::downloadDescPictures},
    {"DL_PIC", "taobao_only", &SettingsControls::taobaoPicturesOnly},
    {"PR_INFO", "p_type", &SettingsControls::priceAdjust},
    {"PR_INFO", "n_type", &SettingsControls::uniformStock},
}};

struct TextKey {
  const char* section;
  const char* key;
  std::string SettingsControls::*box;
};

constexpr std::array<TextKey, 3> kNumberKeys = {{
    {"PR_INFO", "price", &SettingsControls::pricePercent},
    {"PR_INFO", "price_num", &SettingsControls::priceDecimals},
    {"PR_INFO", "num", &SettingsControls::stockValue},
}};

// The format the radio buttons select: 单选框1 format 4, 单选框2 format 5.
PackageFormat selectedFormat(const SettingsControls& controls) {
  return controls.format4Selected ? PackageFormat::assistant4 : PackageFormat::assistant5;
}

}  // namespace

std::filesystem::path settingsFilePath(const std::filesystem::path& home) {
  return home / "options" / "options.ini";
}

void loadSettings(const std::filesystem::path& file, SettingsControls& controls,
                  SettingsNumbers& numbers) {
  const IniFile ini = IniFile::load(file);
  for (const auto& check : kCheckKeys) {
    // Any stored value other than the GBK true text, a missing one included, leaves the box
    // unticked.
    controls.*check.box = ini.read(check.section, check.key) == trueText();
  }
  // The second picture box is usable only while the download box is ticked.
  controls.taobaoPicturesOnlyEnabled = controls.downloadDescPictures;

  const std::string fall = ini.read("DL_PIC", "fall");
  // A missing value means mode 3. Any value other than 1, 2 or 3 leaves both the control and the
  // number as they were.
  if (fall.empty() || fall == "3") {
    controls.failureItem = FailureListItem::retryThenRemove;
    numbers.pictureFailureMode = 3;
  } else if (fall == "1") {
    controls.failureItem = FailureListItem::keep;
    numbers.pictureFailureMode = 1;
  } else if (fall == "2") {
    controls.failureItem = FailureListItem::remove;
    numbers.pictureFailureMode = 2;
  }

  for (const auto& number : kNumberKeys) {
    controls.*number.box = ini.read(number.section, number.key);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    controls.findTexts[i] = ini.read("REPLACE", kFindKeys[i]);
    controls.replaceTexts[i] = ini.read("REPLACE", kReplaceKeys[i]);
  }

  // Any stored value but "4" selects format 5.
  controls.format4Selected =
      parsePackageFormat(ini.read("SAVE", "type")) == PackageFormat::assistant4;
  numbers.packageFormat = selectedFormat(controls);
}

SaveResult saveSettings(const std::filesystem::path& file, const SettingsControls& controls,
                        SettingsNumbers& numbers) {
  std::error_code ignored;  // a folder that cannot be made shows as a failed write
  std::filesystem::create_directories(file.parent_path(), ignored);

  bool written = true;
  const auto write = [&](const char* section, const char* key, const std::string& value) {
    // The write comes before "&& written", so every key is still attempted after one fails;
    // written only records whether all of them succeeded.
    written = writeProfileString(file, section, key, value) && written;
  };
  for (const auto& check : kCheckKeys) {
    write(check.section, check.key, controls.*check.box ? trueText() : falseText());
  }
  if (controls.failureItem == FailureListItem::none) {
    // With no failure item chosen, only the check boxes are stored. The numbers, replacements and
    // format keep their old values in the file.
    return written ? SaveResult::noFailureMode : SaveResult::writeFailed;
  }
  // The stored mode is the enum value plus one. loadSettings maps 1, 2 and 3 back to keep, remove
  // and retryThenRemove.
  const int mode = static_cast<int>(controls.failureItem) + 1;
  write("DL_PIC", "fall", std::to_string(mode));
  numbers.pictureFailureMode = mode;

  for (const auto& number : kNumberKeys) write(number.section, number.key, controls.*number.box);
  for (std::size_t i = 0; i < 3; ++i) {
    write("REPLACE", kFindKeys[i], controls.findTexts[i]);
    write("REPLACE", kReplaceKeys[i], controls.replaceTexts[i]);
  }

  numbers.packageFormat = selectedFormat(controls);
  // The format is stored as the text that packageFormatText gives, which loadSettings parses back.
  write("SAVE", "type", std::string(packageFormatText(*numbers.packageFormat)));
  return written ? SaveResult::saved : SaveResult::writeFailed;
}

}  // namespace tessaly
