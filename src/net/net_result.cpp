/*
 * Stamps the final answer's HTTP status onto a result, whether it holds an answer or a failure.
 */
#include "net/net_result.h"

#include <utility>

namespace tessaly {

NetResult withStatus(NetResult result, long status) {
  if (result) {
    result->status = status;
    return result;
  }
  Failure failure = result.failure();
  failure.status = status;
  return failure;
}

}  // namespace tessaly
