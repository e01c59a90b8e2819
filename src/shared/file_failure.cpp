/*
 * Wraps a refused file operation as a Failure, with path and system message in GBK.
 */
#include "shared/file_failure.h"

#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

Failure fileFailure(const std::filesystem::path& path, const std::error_code& code) {
  return {fileFailureKind(code), gbkFromPath(path), utf8ToGbk(code.message())};
}

}  // namespace tessaly
