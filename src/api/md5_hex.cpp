/*
 * Writes an MD5 digest as lower-case hex. The short form is the 16 digits from index 8. A failed
 * digest gives an empty string.
 */
#include "api/md5_hex.h"

#include "api/md5_digest.h"
#include "text/ascii_text.h"

namespace tessaly {

std::string md5Hex(std::string_view bytes, bool shortForm) {
  const std::optional<Md5Digest> digest = md5Digest(bytes);
  if (!digest) return {};
  const std::string hex =
      hexText(std::string_view(reinterpret_cast<const char*>(digest->data()), digest->size()),
              HexCase::lower);
  return shortForm ? hex.substr(8, 16) : hex;
}

}  // namespace tessaly
