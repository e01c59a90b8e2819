#include <windows.h>
// windows.h first
#include <process.h>

#include "copy/run_scope_marker.h"

namespace tessaly::run_marker_platform {

// The run keeps the marker open for writing and shares only reading, so
// another process may read who holds it but not open it to write; the
// system closes the handle, and deletes the file, when the process ends.
std::intptr_t lockMarker(const std::filesystem::path& path, bool& heldElsewhere) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    heldElsewhere = GetLastError() == ERROR_SHARING_VIOLATION;
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

bool markerHeld(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string readMarker(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char text[128];
  DWORD got = 0;
  if (!ReadFile(file, text, sizeof text, &got, nullptr)) got = 0;
  CloseHandle(file);
  std::string line(text, got);
  return line.substr(0, line.find('\n'));
}

void writeMarker(std::intptr_t handle, const std::string& text) {
  const auto file = reinterpret_cast<HANDLE>(handle);
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void unlockMarker(std::intptr_t handle, const std::filesystem::path&) {
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

long long processId() { return _getpid(); }

}  // namespace tessaly::run_marker_platform
