/*
 * Lists the num_iid values that recorded requests to gw. hosts carried, from the query and from a
 * form body.
 */
#pragma once

#include <string>
#include <vector>

#include "sandbox/sandbox_server.h"

namespace tessaly::testing_support {

// The item ids the sandbox's gateway was asked for, in order.
inline std::vector<std::string> askedItems(const std::vector<RecordedRequest>& requests) {
  std::vector<std::string> ids;
  for (const RecordedRequest& request : requests) {
    if (!request.host.starts_with("gw.")) continue;
    for (const auto& [name, value] : request.query)
      if (name == "num_iid") ids.push_back(value);
    if (const auto at = request.body.find("num_iid="); at != std::string::npos)
      ids.push_back(request.body.substr(at + 8, request.body.find('&', at) - at - 8));
  }
  return ids;
}

}  // namespace tessaly::testing_support
