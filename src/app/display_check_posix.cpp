#include <string_view>

#include "app/display_check.h"

#if !defined(__APPLE__)
#include <xcb/xcb.h>
#endif

namespace tessaly {
namespace {

// macOS always has its window system: none of this is asked.
#if !defined(__APPLE__)
bool isSet(EnvironmentLookup lookup, const char* name) {
  const char* value = lookup(name);
  return value && *value;
}

// The platforms Qt is told to try: the -platform argument (Qt takes
// "-platform NAME" and "--platform NAME" alike, and it wins over the
// variable), otherwise QT_QPA_PLATFORM; empty when neither names one.
std::string_view namedPlatforms(EnvironmentLookup lookup, std::span<char* const> arguments) {
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-platform" || argument == "--platform") return arguments[i + 1];
  }
  const char* variable = lookup("QT_QPA_PLATFORM");
  return variable ? variable : "";
}

// Whether every platform of a list like "wayland;xcb:option" is xcb.
bool onlyX(std::string_view platforms) {
  while (!platforms.empty()) {
    const std::size_t end = platforms.find(';');
    const std::string_view entry = platforms.substr(0, end);
    if (entry.substr(0, entry.find(':')) != "xcb") return false;
    if (end == std::string_view::npos) break;
    platforms.remove_prefix(end + 1);
  }
  return true;
}
#endif

}  // namespace

bool hasDisplay(EnvironmentLookup lookup, std::span<char* const> arguments,
                XServerProbe askXServer) {
#if defined(__APPLE__)
  (void)lookup;
  (void)arguments;
  (void)askXServer;
  return true;  // the window system is always there
#else
  const std::string_view platforms = namedPlatforms(lookup, arguments);
  if (!platforms.empty() && !onlyX(platforms)) return true;
  if (platforms.empty() && isSet(lookup, "WAYLAND_DISPLAY")) return true;
  return isSet(lookup, "DISPLAY") && askXServer(lookup("DISPLAY"));
#endif
}

bool xServerAnswers(const char* display) {
#if defined(__APPLE__)
  (void)display;
  return true;
#else
  // xcb_connect gives a connection object even when it fails; its error
  // tells, and it is freed the same way.
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool answered = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answered;
#endif
}

}  // namespace tessaly
