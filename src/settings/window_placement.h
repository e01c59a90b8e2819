#pragma once

#include <filesystem>
#include <optional>

namespace tessaly {

// Where the main window was last: its normal (not maximized) geometry in
// logical pixels and whether it was maximized.
struct WindowPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;

  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Reads section [window] of the settings file. Nothing when the section is
// missing or any value is not a number (sizes must be positive).
std::optional<WindowPlacement> loadWindowPlacement(const std::filesystem::path& settingsFile);

// Writes section [window] into the settings file, creating its folder when
// needed; the file's other lines stay byte for byte. False on failure.
bool saveWindowPlacement(const std::filesystem::path& settingsFile,
                         const WindowPlacement& placement);

}  // namespace tessaly
