#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tessaly {

// The file a run journal is written to. Appended bytes survive the process
// at once (they are in the system's hands); flush() makes them survive a
// power cut as well.
class JournalFile {
 public:
  virtual ~JournalFile() = default;
  // False when not all the bytes could be written; `error` (UTF-8) says why.
  virtual bool append(std::string_view bytes, std::string& error) = 0;
  // False when the system could not put the bytes on the disk. May run
  // while another thread appends.
  virtual bool flush(std::string& error) = 0;
};

// Opens (creating it when missing) the journal at `path`, keeping its first
// `keepBytes` and dropping the rest, for appending. Null with `error` (UTF-8)
// when the file cannot be opened for writing.
using JournalOpener = std::function<std::unique_ptr<JournalFile>(
    const std::filesystem::path& path, std::uint64_t keepBytes, std::string& error)>;

// The platform's journal file: write() and fdatasync() on Linux, WriteFile
// and FlushFileBuffers on Windows.
std::unique_ptr<JournalFile> openJournalFile(const std::filesystem::path& path,
                                             std::uint64_t keepBytes, std::string& error);

}  // namespace tessaly
