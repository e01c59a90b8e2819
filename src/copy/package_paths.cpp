#include "copy/package_paths.h"

#include "text/gbk_replace.h"

namespace tessaly {

namespace {

// What comes before a local file's path in its address: on Windows the
// drive path follows "file:///", elsewhere the absolute path "file://".
#ifdef _WIN32
constexpr std::string_view kLocalPrefix = "file:///";
#else
constexpr std::string_view kLocalPrefix = "file://";
#endif

bool reservedInFolderName(unsigned char c) {
#ifdef _WIN32
  if (c < 0x20) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
#else
  return c == '/' || c == '\0';
#endif
}

}  // namespace

std::string localFileAddress(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  if (error) absolute = file;
  absolute = absolute.lexically_normal();
  return std::string(kLocalPrefix) + gbkFromPath(absolute);
}

std::filesystem::path localFilePath(std::string_view address) {
  if (!address.starts_with(kLocalPrefix)) return {};
  return pathFromGbk(address.substr(kLocalPrefix.size()));
}

std::string platformFolderName(std::string_view gbkName) {
  std::string name;
  name.reserve(gbkName.size());
  for (std::size_t pos = 0; pos < gbkName.size();) {
    const std::size_t length = gbkCharLength(gbkName, pos);
    if (length == 1 && reservedInFolderName(static_cast<unsigned char>(gbkName[pos]))) {
      name += '_';
    } else {
      name.append(gbkName.substr(pos, length));
    }
    pos += length;
  }
#ifdef _WIN32
  if (!name.empty() && name.back() == ' ') name.back() = '_';
#endif
  return name;
}

}  // namespace tessaly
