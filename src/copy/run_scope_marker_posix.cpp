/*
 * Implements the marker on Linux with flock on a descriptor that stays open for the whole run. A
 * lock is tied to its open file, so even a second open in the same process sees it as held. The
 * kernel drops the lock when the process ends.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "copy/run_scope_marker.h"

namespace tessaly::run_marker_platform {

std::intptr_t lockMarker(const std::filesystem::path& path, bool& heldElsewhere) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means someone else holds the lock. Any other failure counts as not held, and the
    // caller gets -1 in both cases.
    heldElsewhere = errno == EWOULDBLOCK;
    close(fd);
    return -1;
  }
  return fd;
}

bool markerHeld(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // This tries a shared lock without blocking: only EWOULDBLOCK means held. A lock that is taken
  // here goes away when the descriptor closes, and a missing file reads as not held.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

std::string readMarker(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // Only the first line is returned, which is the "pid …, started …" text.
  std::getline(in, text);
  return text;
}

void writeMarker(std::intptr_t handle, const std::string& text) {
  const int fd = static_cast<int>(handle);
  if (ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) < 0) return;
}

// The name goes while the lock is still held, so no later run finds a
// marker that is about to be unlocked.
void unlockMarker(std::intptr_t handle, const std::filesystem::path& path) {
  unlink(path.c_str());
  close(static_cast<int>(handle));
}

long long processId() { return getpid(); }

}  // namespace tessaly::run_marker_platform
