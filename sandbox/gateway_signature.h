#pragma once

#include <string>

#include "query_text.h"

namespace tessaly {

// The gateway's own check of a call's signature, written apart from the
// client's builder so that each can catch the other's mistakes: parameters
// other than "sign" and with a non-empty value, sorted by name (bytes
// compared unsigned, equal names keep their order), written as
// secret + name + value ... + secret; the MD5 of those bytes in 32
// upper-case hex digits.
std::string gatewaySignature(QueryParameters parameters, const std::string& secret);

}  // namespace tessaly
