/*
 * Gives a copy run an exclusive marker file beside its package, and lets others test whether a run
 * is live. claim() locks the marker through the platform layer and writes the process id and start
 * time into it. The RunMarker then keeps the handle until release(), which the destructor also
 * calls. packageInUse and otherLiveRunIn only probe the lock, so they never take it.
 */
#include "copy/run_scope_marker.h"

#include <chrono>
#include <ctime>

#include "shared/path_text.h"
#include "text/calendar_fields.h"

namespace tessaly {
namespace {

std::string nowText() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::tm local = calendarFields(now, true);
  char text[32];
  // "YYYY-MM-DD HH:MM:SS" is 19 characters, which fits the 32-byte buffer with its terminator.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::filesystem::path markerPath(const std::filesystem::path& savePath) {
  // The suffix is appended to the whole path text, so the marker sits in the package's folder.
  return pathFromUtf8(utf8FromPath(savePath) + kRunMarkerSuffix);
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool packageInUse(const std::filesystem::path& savePath) {
  return run_marker_platform::markerHeld(markerPath(savePath));
}

RunMarker::RunMarker(std::filesystem::path path, std::intptr_t handle)
    : m_path(std::move(path)), m_handle(handle) {}

RunMarker::~RunMarker() { release(); }

std::unique_ptr<RunMarker> RunMarker::claim(const std::filesystem::path& savePath, bool& held,
                                            std::string& holder) {
  const std::filesystem::path path = markerPath(savePath);
  held = false;
  const std::intptr_t handle = run_marker_platform::lockMarker(path, held);
  if (handle < 0) {
    // The holder text is read only when another run holds the lock. When the marker cannot be
    // made, holder is left as it was.
    if (held) holder = run_marker_platform::readMarker(path);
    return nullptr;
  }
  run_marker_platform::writeMarker(
      handle,
      "pid " + std::to_string(run_marker_platform::processId()) + ", started " + nowText() + "\n");
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<RunMarker>(new RunMarker(path, handle));
}

void RunMarker::release() {
  // The mutex lets release() run from any thread, and the -1 check makes a second call do nothing.
  std::lock_guard lock(m_mutex);
  if (m_handle < 0) return;
  run_marker_platform::unlockMarker(m_handle, m_path);
  m_handle = -1;
}

bool otherLiveRunIn(const std::filesystem::path& folder, const std::filesystem::path& own) {
  std::error_code code;
  // If the folder is missing or cannot be read, the loop simply ends and the result is false.
  for (std::filesystem::directory_iterator entry(folder, code), end; !code && entry != end;
       entry.increment(code)) {
    // The caller's own marker and all non-marker files are skipped.
    if (entry->path() == own || !endsWith(utf8FromPath(entry->path().filename()), kRunMarkerSuffix))
      continue;
    if (run_marker_platform::markerHeld(entry->path())) return true;
  }
  return false;
}

}  // namespace tessaly
