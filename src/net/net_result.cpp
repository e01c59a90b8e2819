#include "net/net_result.h"

namespace tessaly {

namespace {

FailureKind kindOf(const NetResult& result) {
  switch (result.failure) {
    case NetFailure::unreachable:
      return FailureKind::nameNotResolved;
    case NetFailure::refused:
      return FailureKind::connectionRefused;
    case NetFailure::timedOut:
      return FailureKind::timedOut;
    case NetFailure::tooSlow:
      return FailureKind::tooSlow;
    case NetFailure::tooLarge:
      return FailureKind::tooLarge;
    case NetFailure::badStatus:
      return FailureKind::httpStatus;
    case NetFailure::tls:
      return FailureKind::tls;
    case NetFailure::connectionLost:
      return FailureKind::connectionLost;
    case NetFailure::none:
      return result.status >= 400 ? FailureKind::httpStatus : FailureKind::other;
    case NetFailure::invalidRequest:
    case NetFailure::stopped:
    case NetFailure::other:
      break;
  }
  return FailureKind::other;
}

}  // namespace

Failure userFailure(const NetResult& result, std::string where) {
  Failure failure{kindOf(result), std::move(where), result.message};
  if (failure.kind == FailureKind::httpStatus) failure.status = result.status;
  return failure;
}

NetResult netFailure(NetFailure failure, std::string message) {
  NetResult result;
  result.failure = failure;
  result.message = std::move(message);
  return result;
}

}  // namespace tessaly
