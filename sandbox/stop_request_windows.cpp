#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "stop_request.h"

namespace tessaly {
namespace {

std::mutex stopMutex;
std::condition_variable stopped;
bool stopRequested = false;

// Runs on a thread of its own that Windows starts for the console event.
BOOL WINAPI onConsoleEvent(DWORD) {
  {
    std::lock_guard lock(stopMutex);
    stopRequested = true;
  }
  stopped.notify_all();
  return TRUE;
}

}  // namespace

void catchStopRequests() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void waitForStopRequest() {
  std::unique_lock lock(stopMutex);
  stopped.wait(lock, [] { return stopRequested; });
}

}  // namespace tessaly
