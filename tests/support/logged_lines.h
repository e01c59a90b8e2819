#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "shared/operation_log.h"

namespace tessaly::testing_support {

// The number of lines `log` has replayed and taken since the call, counted
// by a subscription as the window and the command line read the log. The
// log keeps its listeners, so the count is shared with the listener.
inline std::shared_ptr<const std::atomic<std::size_t>> countLoggedLines(OperationLog& log) {
  auto count = std::make_shared<std::atomic<std::size_t>>(0);
  log.subscribe([count](const std::string&) { ++*count; });
  return count;
}

}  // namespace tessaly::testing_support
