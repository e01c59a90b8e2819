#pragma once

#include <filesystem>

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace tessaly::testing_support {

// A small file system (16 KB) mounted on a folder for the length of a test,
// read-only or writable. Only root may mount, and only on Linux; elsewhere
// mounted() is false and the test says it is skipped.
class TinyMount {
 public:
  TinyMount(const std::filesystem::path& folder, bool readOnly) : m_folder(folder) {
    std::filesystem::create_directories(folder);
#ifdef __linux__
    m_mounted =
        ::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=16k") == 0;
#else
    static_cast<void>(readOnly);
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

}  // namespace tessaly::testing_support
