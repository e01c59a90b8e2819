#pragma once

#include <stop_token>
#include <string>
#include <string_view>

namespace tessaly {

// A plain blocking GET of a full address ("http://host/path"), as pictures
// are fetched. Returns the body bytes; empty on any failure, including an
// error status (a 404 page is not a picture), a body over kMaxBodyBytes, a
// stalled transfer, or a stop requested through `stop`.
std::string download(std::string_view address, std::stop_token stop = {});

}  // namespace tessaly
