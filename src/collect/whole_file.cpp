/*
 * Writes bytes to a file through a temporary sibling renamed over it, and gives GBK path text and
 * the errno text for messages.
 */
#include "collect/whole_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "text/code_page.h"

namespace tessaly {

std::filesystem::path temporaryPathBeside(const std::filesystem::path& path) {
  // The process id and a counter that grows on each call keep temporary names apart between
  // threads and processes writing the same path.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary = path;
  temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  return temporary;
}

std::string pathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return utf8ToGbk(std::string(utf8.begin(), utf8.end()));
}

std::string lastErrorText() { return std::strerror(errno); }

std::string writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temporary = temporaryPathBeside(path);
  std::string error;
  {
    // Cleared so that a failed stream afterwards shows whether the system set errno, rather than
    // reporting an older error's text.
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return lastErrorText();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) error = errno != 0 ? lastErrorText() : "write failed";
  }
  if (error.empty()) {
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (!code) return {};
    error = code.message();
  }
  // Reached after a failed write or rename; a failed removal is ignored so the first reason is the
  // one returned.
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return error;
}

}  // namespace tessaly
