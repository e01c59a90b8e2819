/*
 * The program's file from /proc/self/exe, else argv0 made absolute against the current folder;
 * empty without either.
 */
#include "settings/host_config.h"

namespace tessaly {

std::filesystem::path programFilePath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && !self.empty()) return self;
  if (!argv0) return {};
  return std::filesystem::absolute(argv0, error);
}

}  // namespace tessaly
