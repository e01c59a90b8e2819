/*
 * Implements ExclusiveFile and createScratchFile on POSIX, both opening through createNew, so a
 * file is only ever made new and never through a link. Each failure becomes a Failure through
 * fileFailure, naming the path kept by create.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shared/exclusive_file.h"
#include "shared/file_failure.h"

namespace tessaly {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// `access` adds O_WRONLY or O_RDWR; the process umask narrows the mode 0666.
int createNew(const std::filesystem::path& path, int access) {
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

// The result of closing is dropped, since a destructor cannot report it.
ExclusiveFile::~ExclusiveFile() { static_cast<void>(close()); }

Result<void> ExclusiveFile::create(const std::filesystem::path& path) {
  static_cast<void>(close());
  m_path = path;
  m_handle = createNew(path, O_WRONLY);
  if (m_handle < 0) return fileFailure(path, lastError());
  return {};
}

Result<void> ExclusiveFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_handle, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fileFailure(m_path, lastError());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<void> ExclusiveFile::close() {
  if (m_handle < 0) return {};
  const int result = ::close(m_handle);
  m_handle = -1;
  if (result != 0) return fileFailure(m_path, lastError());
  return {};
}

bool userMayWrite(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

Result<ScratchFile> createScratchFile(const std::filesystem::path& path) {
  const int handle = createNew(path, O_RDWR);
  if (handle < 0) return fileFailure(path, lastError());
  ScratchFile scratch;
  // Should the name stay (it hardly can), the next run's clean-up of stale
  // temporary files takes it.
  scratch.nameRemains = ::unlink(path.c_str()) != 0;
  // The FILE takes over the descriptor only when fdopen succeeds; otherwise it is closed here by
  // hand, reading errno first so close cannot change it.
  scratch.file.reset(::fdopen(handle, "w+b"));
  if (!scratch.file) {
    const std::error_code code = lastError();
    ::close(handle);
    return fileFailure(path, code);
  }
  return scratch;
}

}  // namespace tessaly
