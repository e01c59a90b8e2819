#pragma once

#include <string>

#include "shared/failure_kind.h"

namespace tessaly {

// Why a transfer gave no answer.
enum class NetFailure {
  none,
  invalidRequest,  // nothing was sent: an address or method that cannot be requested
  stopped,         // the caller's stop token ended it
  unreachable,     // the host name (or proxy name) did not resolve
  refused,         // the connection could not be opened
  timedOut,        // a time-out, idle limit or deadline ran out
  tooSlow,         // the answer came slower than the low-speed limit
  tooLarge,        // the body grew over kMaxBodyBytes
  badStatus,       // an error status where only a success counts (pictures)
  tls,             // the secure connection could not be made or its certificate was refused
  connectionLost,  // the server closed or reset the connection before its answer was whole
  other,           // a broken transfer, too many redirects, a protocol error...
};

// The outcome of one transfer. On failure the body is empty and the message
// says what went wrong in words a failure report can carry (plain ASCII).
struct NetResult {
  std::string body{};
  long status = 0;  // HTTP status of the final answer; 0 when none arrived
  NetFailure failure = NetFailure::none;
  std::string message{};

  bool ok() const { return failure == NetFailure::none; }
};

// The failure the user is told of for a failed result; `where` is the
// host or address asked.
Failure userFailure(const NetResult& result, std::string where);

// A failed result without a transfer.
NetResult netFailure(NetFailure failure, std::string message);

}  // namespace tessaly
