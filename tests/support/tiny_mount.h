#pragma once

#ifdef __linux__
#include <sys/mount.h>
#endif

#include <filesystem>

namespace tessaly::testing_support {

// A small file system (16 KiB of tmpfs) mounted on a folder for the life of
// the object, read-only or writable. Only a Linux process that may mount
// gets one: tests say they are skipped when mounted() is false.
class TinyMount {
 public:
  TinyMount(const std::filesystem::path& folder, bool readOnly) : m_folder(folder) {
    std::filesystem::create_directories(folder);
#ifdef __linux__
    m_mounted =
        ::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=16k") == 0;
#else
    (void)readOnly;
#endif
  }
  ~TinyMount() {
#ifdef __linux__
    if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
#endif
  }
  TinyMount(const TinyMount&) = delete;
  TinyMount& operator=(const TinyMount&) = delete;

  bool mounted() const { return m_mounted; }

 private:
  std::filesystem::path m_folder;
  bool m_mounted = false;
};

// Makes the file system mounted on `folder` (a TinyMount) read-only, keeping
// what it holds; false when that is refused.
inline bool remountReadOnly(const std::filesystem::path& folder) {
#ifdef __linux__
  return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k") == 0;
#else
  (void)folder;
  return false;
#endif
}

}  // namespace tessaly::testing_support
