#pragma once

#include <filesystem>
#include <system_error>

#include "shared/failure_kind.h"

namespace tessaly {

// A file operation on `path` that the system refused, as a Failure: the
// kind from the system's code (fileFailureKind), the path as `where` and
// the system's words as the detail, both GBK.
Failure fileFailure(const std::filesystem::path& path, const std::error_code& code);

}  // namespace tessaly
