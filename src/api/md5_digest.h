#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessaly {

using Md5Digest = std::array<unsigned char, 16>;

// The MD5 digest from the platform's own cryptography (OpenSSL on Linux,
// CNG on Windows); nothing when that fails.
std::optional<Md5Digest> md5Digest(std::string_view bytes);

}  // namespace tessaly
