#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tessaly {

// A file this process created itself, open for writing. Creating never
// opens a file that is already there and never follows a symbolic link at
// the name, so a link planted where a temporary file will go cannot send
// the bytes elsewhere. The platform's file calls live here and nowhere
// else in the writers.
class ExclusiveFile {
 public:
  ExclusiveFile() = default;
  ~ExclusiveFile();
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;

  // Creates `path` with the default permissions for new files; fails when
  // anything, a link included, already has that name.
  std::error_code create(const std::filesystem::path& path);
  // Writes all of `bytes`.
  std::error_code write(std::string_view bytes);
  std::error_code close();
  bool isOpen() const { return m_handle >= 0; }

 private:
  int m_handle = -1;
};

// Whether this user may write the existing file at `path`.
bool userMayWrite(const std::filesystem::path& path);

}  // namespace tessaly
