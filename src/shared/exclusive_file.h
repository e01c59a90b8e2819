#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "shared/result.h"

namespace tessaly {

// A file this process created itself, open for writing. Creating never
// opens a file that is already there and never follows a symbolic link at
// the name, so a link planted where a temporary file will go cannot send
// the bytes elsewhere. The platform's file calls live here and nowhere
// else in the writers. A failure names the file and the system's reason
// (see fileFailure).
class ExclusiveFile {
 public:
  ExclusiveFile() = default;
  ~ExclusiveFile();
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;

  // Creates `path` with the default permissions for new files; fails when
  // anything, a link included, already has that name.
  Result<void> create(const std::filesystem::path& path);
  // Writes all of `bytes`.
  Result<void> write(std::string_view bytes);
  Result<void> close();
  bool isOpen() const { return m_handle >= 0; }

 private:
  int m_handle = -1;
  std::filesystem::path m_path;  // the file created, for failures
};

// Whether this user may write the existing file at `path`.
bool userMayWrite(const std::filesystem::path& path);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A file for reading and writing that only this process uses, made like
// ExclusiveFile::create (new, never through a link). Its name is removed
// at once where the system allows a name to go while the file is open
// (POSIX; Windows 10 on NTFS); elsewhere `nameRemains` is set and the name
// goes when the file is closed, by the system if the process dies.
struct ScratchFile {
  std::unique_ptr<std::FILE, FileCloser> file;
  bool nameRemains = false;
};

Result<ScratchFile> createScratchFile(const std::filesystem::path& path);

}  // namespace tessaly
