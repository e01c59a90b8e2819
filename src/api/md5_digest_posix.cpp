/*
 * Computes MD5 with OpenSSL's one-shot EVP_Digest; nothing when the call fails or writes other
 * than 16 bytes.
 */
#include <openssl/evp.h>

#include "api/md5_digest.h"

namespace tessaly {

std::optional<Md5Digest> md5Digest(std::string_view bytes) {
  Md5Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace tessaly
