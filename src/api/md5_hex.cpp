#include "api/md5_hex.h"

#include "api/md5_digest.h"

namespace tessaly {

std::string md5Hex(std::string_view bytes, bool shortForm) {
  const std::optional<Md5Digest> digest = md5Digest(bytes);
  if (!digest) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest->size());
  for (const unsigned char byte : *digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return shortForm ? hex.substr(8, 16) : hex;
}

}  // namespace tessaly
