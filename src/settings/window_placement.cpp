/*
 * Reads and writes the main window's last position and size as five keys of the settings file's
 * [window] section, through IniFile. Loading gives a placement only when all four numbers parse
 * whole and both sizes are positive. Saving creates the file's folder, loads the file so its other
 * sections stay, overwrites the five keys and saves.
 */
#include "settings/window_placement.h"

#include <charconv>
#include <string>
#include <system_error>

#include "settings/ini_file.h"

namespace tessaly {
namespace {

// A section of its own: the copy options never read it.
constexpr const char* kSection = "window";

// The whole value must be a decimal int: "120" gives 120, while "", "12px" or a number past int's
// range give nothing.
std::optional<int> readNumber(const IniFile& ini, const char* key) {
  const std::string value = ini.read(kSection, key);
  int number = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (value.empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

}  // namespace

std::optional<WindowPlacement> loadWindowPlacement(const std::filesystem::path& settingsFile) {
  const IniFile ini = IniFile::load(settingsFile);
  const auto left = readNumber(ini, "left");
  const auto top = readNumber(ini, "top");
  const auto width = readNumber(ini, "width");
  const auto height = readNumber(ini, "height");
  if (!left || !top || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  // Only the exact text "1" means maximized; a missing key or any other value means not.
  return WindowPlacement{*left, *top, *width, *height, ini.read(kSection, "maximized") == "1"};
}

bool saveWindowPlacement(const std::filesystem::path& settingsFile,
                         const WindowPlacement& placement) {
  std::error_code error;
  std::filesystem::create_directories(settingsFile.parent_path(), error);
  if (error) return false;
  IniFile ini = IniFile::load(settingsFile);
  ini.write(kSection, "left", std::to_string(placement.left));
  ini.write(kSection, "top", std::to_string(placement.top));
  ini.write(kSection, "width", std::to_string(placement.width));
  ini.write(kSection, "height", std::to_string(placement.height));
  ini.write(kSection, "maximized", placement.maximized ? "1" : "0");
  return ini.save(settingsFile);
}

}  // namespace tessaly
