#include <io.h>

#include <cstdlib>
#include <string>

#include "settings/home_environment.h"

namespace tessaly {

bool mayWriteTo(const std::filesystem::path& folder) { return ::_waccess(folder.c_str(), 2) == 0; }

// Read wide, so a folder with characters outside the ANSI code page (a user
// name in Chinese) survives.
std::filesystem::path pathVariable(const char* name) {
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = ::_wgetenv(wide.c_str());
  return value ? std::filesystem::path(value) : std::filesystem::path();
}

const char* dataHomeVariable() { return "APPDATA"; }
const char* userHomeVariable() { return "USERPROFILE"; }

std::filesystem::path userDataUnderHome() { return std::filesystem::path("AppData") / "Roaming"; }

}  // namespace tessaly
