#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// The MD5 digest of the bytes as 32 lower-case hex digits, or with
// `shortForm` only the 9th to 24th digits (16 digits).
std::string md5Hex(std::string_view bytes, bool shortForm = false);

}  // namespace tessaly
