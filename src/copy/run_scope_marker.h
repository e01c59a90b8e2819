#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace tessaly {

// A copy run's mark beside its package: the file "<package file name>"
// + kRunMarkerSuffix, holding the run's process id and start time, locked
// for as long as the run writes (an advisory lock on Linux, a handle that
// shares no writing on Windows). The system drops the lock with the
// process, so a killed run's marker is free for the next run to take.
class RunMarker {
 public:
  // Marks `savePath` for this run. Null when another live run holds it
  // (`held` set, `holder` its process id and start time), and when the
  // marker cannot be made (a folder that is not there yet, a read-only
  // one): then nothing can hold the package either.
  static std::unique_ptr<RunMarker> claim(const std::filesystem::path& savePath, bool& held,
                                          std::string& holder);
  ~RunMarker();
  RunMarker(const RunMarker&) = delete;
  RunMarker& operator=(const RunMarker&) = delete;

  // Unlocks and removes the marker; later calls do nothing. Any thread.
  void release();
  const std::filesystem::path& path() const { return m_path; }

 private:
  RunMarker(std::filesystem::path path, std::intptr_t handle);

  const std::filesystem::path m_path;
  std::mutex m_mutex;
  std::intptr_t m_handle;  // -1 once released
};

inline constexpr const char* kRunMarkerSuffix = ".tessaly-run";

// Whether a live run holds the marker of `savePath` now.
bool packageInUse(const std::filesystem::path& savePath);

// Whether a live run other than `own` holds a marker in `folder`: then
// pending files there, and in the picture folders of its runs, may be that
// run's and are left alone.
bool otherLiveRunIn(const std::filesystem::path& folder, const std::filesystem::path& own);

// The platform's part: open and lock `path` (creating it), or find it held;
// whether a marker is held; unlock and close.
namespace run_marker_platform {
std::intptr_t lockMarker(const std::filesystem::path& path, bool& heldElsewhere);
bool markerHeld(const std::filesystem::path& path);
std::string readMarker(const std::filesystem::path& path);
void writeMarker(std::intptr_t handle, const std::string& text);
void unlockMarker(std::intptr_t handle, const std::filesystem::path& path);
// This process's id, written into the marker.
long long processId();
}  // namespace run_marker_platform

}  // namespace tessaly
