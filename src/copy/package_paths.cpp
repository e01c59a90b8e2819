#include "copy/package_paths.h"

#include "copy/local_address.h"
#include "text/ascii_text.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

// The characters Windows takes for no part of a name.
bool forbiddenInName(unsigned char c) {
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
}

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 stand for devices on Windows, in
// any letter case, also with blanks after them or an extension.
bool isReservedDeviceName(std::string_view name) {
  // Only the part before the first dot counts, with trailing blanks stripped: "com1 .txt" gives
  // "COM1" and is reserved, while "COM10" is not.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string upper = upperAscii(base);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '0' && upper[3] <= '9';
}

}  // namespace

std::string localFileAddress(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  // A path that cannot be made absolute is used as given, still normalised.
  if (error) absolute = file;
  absolute = absolute.lexically_normal();
  return std::string(localAddressPrefix()) + gbkFromPath(absolute);
}

std::filesystem::path localFilePath(std::string_view address) {
  const std::string_view prefix = localAddressPrefix();
  if (!address.starts_with(prefix)) return {};
  return pathFromGbk(address.substr(prefix.size()));
}

std::string descriptionFileAddress(const std::filesystem::path& file) {
  return replaceGbk(localFileAddress(file), "\"", "\"\"");
}

std::string portableFolderName(std::string_view gbkName) {
  std::string name;
  name.reserve(gbkName.size() + 1);
  for (std::size_t pos = 0; pos < gbkName.size();) {
    const std::size_t length = gbkCharLength(gbkName, pos);
    // Only single-byte characters are tested, so a trail byte equal to '\\' or '|' inside a
    // two-byte character is kept.
    if (length == 1 && forbiddenInName(static_cast<unsigned char>(gbkName[pos]))) {
      name += '_';
    } else {
      name.append(gbkName.substr(pos, length));
    }
    pos += length;
  }
  // The device check runs before the trailing fix, so "NUL." becomes "_NUL_".
  if (isReservedDeviceName(name)) name.insert(0, 1, '_');
  if (name.empty()) return "_";
  if (name.back() == '.' || name.back() == ' ') name.back() = '_';
  return name;
}

}  // namespace tessaly
