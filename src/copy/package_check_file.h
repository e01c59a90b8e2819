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

}  // namespace tessaly
