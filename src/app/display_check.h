#pragma once

#include <span>

namespace tessaly {

// Looks up an environment variable: its value, or nullptr when unset.
using EnvironmentLookup = const char* (*)(const char* name);

// Whether an X server answers at `display` (a DISPLAY value).
using XServerProbe = bool (*)(const char* display);

// Whether the desktop program has a window system to show its windows on.
// On X11 and Wayland systems that is WAYLAND_DISPLAY, an X server that
// answers at DISPLAY, or a Qt platform named outright (QT_QPA_PLATFORM, or
// the -platform argument, as the tests and screenshots do with "offscreen").
// Where Qt would use X (nothing else named, or "xcb" named) the server is
// asked, since DISPLAY may name one that is gone. Without a window system Qt
// would end the program with an abort; it is asked before Qt is started.
bool hasDisplay(EnvironmentLookup lookup, std::span<char* const> arguments,
                XServerProbe askXServer);

// Opens a connection to the X server at `display` and closes it again.
bool xServerAnswers(const char* display);

}  // namespace tessaly
