#include "net/net_result.h"

namespace tessaly {

NetResult netFailure(NetFailure failure, std::string message) {
  NetResult result;
  result.failure = failure;
  result.message = std::move(message);
  return result;
}

}  // namespace tessaly
