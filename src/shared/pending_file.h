#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shared/exclusive_file.h"
#include "shared/result.h"

namespace tessaly {

// A file written whole or not at all: the bytes go into a temporary file
// beside the target, and only commit() puts it in the target's place. A
// pending file that is never committed leaves nothing behind.
//
// The temporary file is created new under a name with a random part (see
// isPendingTemporaryName), so a file or link planted at a guessed name is
// never written through. A target the user may not write (no write
// permission, or read-only for everyone) is not replaced: the write fails.
// A target that is replaced keeps its permissions.
//
// A failure names the target and says what failed and the system's reason
// ("cannot write: No space left on device"), GBK; its kind comes from the
// system's code (fileFailureKind).
class PendingFile {
 public:
  explicit PendingFile(std::filesystem::path target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Appends bytes to the temporary file; the first failure once anything
  // failed.
  Result<void> write(std::string_view bytes);
  // Closes the temporary file and renames it over the target, replacing a
  // file of that name; the first failure when anything failed.
  Result<void> commit();
  // Throws the temporary file away.
  void discard();
  // Fine while nothing has failed, else the first failure: a target that
  // may not be replaced fails as soon as the pending file is made.
  Result<void> state() const;

  const std::filesystem::path& target() const { return m_target; }
  // The temporary file the bytes go into until commit, readable as written
  // so far (for a check before it is put in place); empty when none was made.
  const std::filesystem::path& temporary() const { return m_temporary; }

 private:
  Failure fail(std::string_view what, const Failure& cause);
  Result<void> targetReplaceable();
  void createTemporary();

  std::filesystem::path m_target;
  std::filesystem::path m_temporary;  // empty until this writer created it
  ExclusiveFile m_file;
  std::optional<Failure> m_failure;
  bool m_done = false;
};

// Writes bytes as the whole content of `path` through a PendingFile.
Result<void> writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

// A fresh temporary name beside `target` of the form isPendingTemporaryName
// recognises, for files a run keeps only while it works.
std::filesystem::path pendingTemporaryName(const std::filesystem::path& target);

// Whether a file name has the form of a pending file's temporary name: the
// target's name, ".tessaly-" and 16 lower-case hex digits.
bool isPendingTemporaryName(std::string_view fileName);

// Removes from `folder` (not from its sub-folders) the temporary files of
// pending files last written before `before`: those a killed process left
// behind. Links, folders and every other name are left alone. Gives the
// number of files removed.
std::size_t removeStalePendingFiles(const std::filesystem::path& folder,
                                    std::filesystem::file_time_type before);

}  // namespace tessaly
