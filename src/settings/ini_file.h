#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// An initialisation file (sections in square brackets, key=value lines) read
// and written with the semantics of the Windows private-profile functions:
// section and key names match without regard to ASCII case, names and values
// are trimmed of blanks and tabs, a value in matching quotes loses them, the
// first section and the first key of a name win. Texts are GBK bytes and are
// kept as they are; a lead byte and its trail byte are never taken apart.
// Lines that are not touched by a write are written back unchanged.
class IniFile {
 public:
  // A missing or unreadable file loads as an empty one.
  static IniFile load(const std::filesystem::path& file);
  static IniFile fromText(std::string_view text);

  // The value of `key` in `section`, or `defaultValue` with its trailing
  // blanks removed when the key is not there.
  std::string read(std::string_view section, std::string_view key,
                   std::string_view defaultValue = {}) const;
  bool contains(std::string_view section, std::string_view key) const;

  // Sets the key, adding the key at the end of its section or the section at
  // the end of the file when they do not exist yet.
  void write(std::string_view section, std::string_view key, std::string_view value);

  // The whole file, lines ending in "\r\n".
  std::string text() const;
  // Writes the whole file beside itself and renames it into place; false
  // when that fails (the old file is then unchanged). Does not create
  // folders.
  bool save(const std::filesystem::path& file) const;

 private:
  std::vector<std::string> m_lines;
};

// One write of a file, as the private-profile function does it.
bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

}  // namespace tessaly
