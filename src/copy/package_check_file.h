#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "shared/exclusive_file.h"

namespace tessaly {

// What opening a file of a package for reading found.
enum class FileOpening {
  opened,
  missing,     // nothing has that name
  notRegular,  // a folder, a link, a FIFO, a device: nothing the package may name
  unreadable,  // a regular file this user cannot read
};

// A regular file open for reading, with its size when it was opened.
struct RegularFile {
  FileOpening opening = FileOpening::missing;
  std::unique_ptr<std::FILE, FileCloser> file;
  std::uint64_t size = 0;
  std::string reason;  // UTF-8 system text when unreadable
};

// Opens `path` only when it is a regular file. A link at the name is not
// followed, and opening never waits: a FIFO or a device named by a package
// is refused before anything is read from it, so a check can neither hang
// on a pipe nor read on without end from /dev/zero.
RegularFile openRegularFile(const std::filesystem::path& path);

// The size and first bytes (at most `count`) of a regular file, opened as
// openRegularFile does; `file` is never set.
struct RegularFileHead {
  FileOpening opening = FileOpening::missing;
  std::uint64_t size = 0;
  std::string bytes;
  std::string reason;
};
RegularFileHead readRegularFileHead(const std::filesystem::path& path, std::size_t count);

// How the files of a folder are looked up: from the folder held open (on
// POSIX), so that each costs the system one lookup under the folder instead
// of a walk of the whole path, which pays for many files; or by their whole
// paths, which pays for a few.
enum class FolderLookup { heldOpen, byPath };

// A folder whose files are looked at by their paths inside it. A folder
// that cannot be held open is looked in by its path. Its calls may come
// from several threads at once.
class FileFolder {
 public:
  explicit FileFolder(std::filesystem::path folder, FolderLookup lookup);
  ~FileFolder();
  FileFolder(const FileFolder&) = delete;
  FileFolder& operator=(const FileFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // readRegularFileHead of `inside`, a relative path without "." or "..".
  RegularFileHead readHead(const std::filesystem::path& inside, std::size_t count) const;
  // The status of `inside` (as above), a link at the name not followed.
  std::filesystem::file_status linkStatus(const std::filesystem::path& inside) const;

 private:
  std::filesystem::path m_path;
  int m_handle = -1;  // the open folder on POSIX
};

}  // namespace tessaly
