/*
 * Computes the signature the gateway expects. Because the parameters are taken by value, the
 * stable sort leaves the caller's order untouched, and the result is the upper-case MD5 hex of the
 * secret-framed text.
 */
#include "gateway_signature.h"

#include <algorithm>

#include "api/md5_hex.h"
#include "text/ascii_text.h"

namespace tessaly {

std::string gatewaySignature(QueryParameters parameters, const std::string& secret) {
  std::stable_sort(parameters.begin(), parameters.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string signedText = secret;
  for (const auto& [name, value] : parameters) {
    // Parameters with empty names are skipped as well as those with empty values, so "a=" adds
    // nothing to the signed text.
    if (name == "sign" || name.empty() || value.empty()) continue;
    signedText += name;
    signedText += value;
  }
  signedText += secret;
  return upperAscii(md5Hex(signedText));
}

}  // namespace tessaly
