/*
 * POSIX answers for the home-folder choice: write access is tested with access(), variables are
 * read with getenv, and the XDG data folder names are given.
 */
#include <unistd.h>

#include <cstdlib>

#include "settings/home_environment.h"

namespace tessaly {

bool mayWriteTo(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

std::filesystem::path pathVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::filesystem::path(value) : std::filesystem::path();
}

const char* dataHomeVariable() { return "XDG_DATA_HOME"; }
const char* userHomeVariable() { return "HOME"; }

std::filesystem::path userDataUnderHome() { return std::filesystem::path(".local") / "share"; }

}  // namespace tessaly
