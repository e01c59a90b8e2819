#pragma once

namespace tessaly {

// The sandbox program runs until it is asked to stop: SIGINT or SIGTERM on
// Linux, Ctrl+C, Ctrl+Break or the console closing on Windows.

// Call before any thread starts, so that only waitForStopRequest sees the
// request.
void catchStopRequests();

// Returns once a stop was requested.
void waitForStopRequest();

}  // namespace tessaly
