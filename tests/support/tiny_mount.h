#pragma once

#include <sys/mount.h>

#include <filesystem>

namespace tessaly::testing_support {

// A small file system (16 KiB of tmpfs) mounted on a folder for the life of
// the object, read-only or writable. Only a process that may mount gets
// one: tests say they are skipped when mounted() is false.
class TinyMount {
 public:
  TinyMount(const std::filesystem::path& folder, bool readOnly) : m_folder(folder) {
    std::filesystem::create_directories(folder);
    m_mounted =
        ::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=16k") == 0;
  }
  ~TinyMount() {
    if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
  }
  TinyMount(const TinyMount&) = delete;
  TinyMount& operator=(const TinyMount&) = delete;

  bool mounted() const { return m_mounted; }

 private:
  std::filesystem::path m_folder;
  bool m_mounted = false;
};

}  // namespace tessaly::testing_support
