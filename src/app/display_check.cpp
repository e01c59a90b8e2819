#include "app/display_check.h"

#include <string_view>

namespace tessaly {
namespace {

bool isSet(EnvironmentLookup lookup, const char* name) {
  const char* value = lookup(name);
  return value && *value;
}

// Qt takes "-platform NAME" and "--platform NAME" alike.
bool namesAPlatform(std::span<char* const> arguments) {
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-platform" || argument == "--platform") return true;
  }
  return false;
}

}  // namespace

bool hasDisplay(EnvironmentLookup lookup, std::span<char* const> arguments) {
#if defined(_WIN32) || defined(__APPLE__)
  (void)lookup;
  (void)arguments;
  return true;  // the window system is always there
#else
  return isSet(lookup, "DISPLAY") || isSet(lookup, "WAYLAND_DISPLAY") ||
         isSet(lookup, "QT_QPA_PLATFORM") || namesAPlatform(arguments);
#endif
}

}  // namespace tessaly
