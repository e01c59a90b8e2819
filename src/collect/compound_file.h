#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// An OLE2 compound file (version 3, 512-byte sectors) holding one stream
// named `streamName` (ASCII, under 32 characters) with `bytes`. The stream
// must be at least 4096 bytes long, so it is a regular stream and the file
// needs no mini stream; the caller pads it.
std::string compoundFile(std::string_view streamName, std::string_view bytes);

}  // namespace tessaly
