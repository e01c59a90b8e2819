/*
 * Signs REST parameters: names are sorted, each name and value is appended between two copies of
 * the secret, and the MD5 of that text is returned in upper-case hex.
 */
#include "rest_signature.h"

#include <openssl/evp.h>

#include <algorithm>

namespace tessaly {

std::string restSignature(QueryParameters parameters, const std::string& secret) {
  // Sorting by the byte order of names is stable, so repeated names keep their arrival order;
  // parameters is a copy, so the caller's order stays.
  std::stable_sort(parameters.begin(), parameters.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string signedText = secret;
  for (const auto& [name, value] : parameters) {
    // The sign parameter itself, and pairs with an empty name or value, are left out.
    if (name == "sign" || name.empty() || value.empty()) continue;
    signedText += name;
    signedText += value;
  }
  signedText += secret;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(signedText.data(), signedText.size(), digest, &length, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  // MD5 gives 16 bytes, so the result has 32 hex digits.
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace tessaly
