#include <windows.h>

#include <string>

#include "settings/host_config.h"

namespace tessaly {

// The module's own file name, in UTF-16: a folder name outside the ANSI
// code page stays intact.
std::filesystem::path programFilePath(const char* argv0) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (size == 0) break;
    if (size < name.size()) {
      name.resize(size);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);
  }
  std::error_code error;
  if (!argv0) return {};
  return std::filesystem::absolute(argv0, error);
}

}  // namespace tessaly
