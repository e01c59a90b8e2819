#include "api/md5_hex.h"

#include <openssl/evp.h>

#include <array>

#include "text/ascii_text.h"

namespace tessaly {

std::string md5Hex(std::string_view bytes, bool shortForm) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
    return {};
  }
  const std::string hex = hexText(
      std::string_view(reinterpret_cast<const char*>(digest.data()), length), HexCase::lower);
  return shortForm ? hex.substr(8, 16) : hex;
}

}  // namespace tessaly
