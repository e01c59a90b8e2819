/*
 * Converts between paths and UTF-8 or GBK text; the GBK forms convert through UTF-8 and use the
 * same u8string path forms.
 */
#include "shared/path_text.h"

#include "text/code_page.h"

namespace tessaly {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  // Copying the bytes into a u8string makes the path read them as UTF-8 rather than in the native
  // narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::filesystem::path pathFromGbk(std::string_view gbk) { return pathFromUtf8(gbkToUtf8(gbk)); }

std::string gbkFromPath(const std::filesystem::path& path) { return utf8ToGbk(utf8FromPath(path)); }

}  // namespace tessaly
