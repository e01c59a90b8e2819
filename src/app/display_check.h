#pragma once

#include <span>

namespace tessaly {

// Looks up an environment variable: its value, or nullptr when unset.
using EnvironmentLookup = const char* (*)(const char* name);

// Whether the desktop program has a window system to show its windows on.
// On X11 and Wayland systems that is DISPLAY or WAYLAND_DISPLAY, or a Qt
// platform named outright (QT_QPA_PLATFORM, or the -platform argument, as
// the tests and screenshots do with "offscreen"). Without one, Qt would end
// the program with an abort; it is asked before Qt is started.
bool hasDisplay(EnvironmentLookup lookup, std::span<char* const> arguments);

}  // namespace tessaly
