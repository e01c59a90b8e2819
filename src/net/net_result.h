#pragma once

#include <string>

#include "shared/result.h"

namespace tessaly {

// The answer a transfer brought: its body and the HTTP status of the final
// answer (an error page is an answer as well, where the request counts it
// as one).
struct NetAnswer {
  std::string body{};
  long status = 0;
};

// What a transfer gives back: its answer, or the Failure that left it
// without one. The failure's kind is the one the user is told of (a request
// that could not be made at all is `other`; one the caller's stop token
// ended is `stopped`), its detail says what went wrong in plain ASCII (the
// same in GBK and UTF-8), its status is that of the final answer where one
// came, and its `where` is empty: the caller names the host or address.
using NetResult = Result<NetAnswer>;

// `result` with the status of the final answer, on success and failure.
NetResult withStatus(NetResult result, long status);

}  // namespace tessaly
