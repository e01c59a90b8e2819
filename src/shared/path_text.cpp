#include "shared/path_text.h"

#include "text/code_page.h"

namespace tessaly {

std::filesystem::path pathFromGbk(std::string_view gbk) {
  const std::string utf8 = gbkToUtf8(gbk);
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string gbkFromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return utf8ToGbk(std::string(utf8.begin(), utf8.end()));
}

}  // namespace tessaly
