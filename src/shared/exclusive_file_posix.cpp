#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shared/exclusive_file.h"

namespace tessaly {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

int createNew(const std::filesystem::path& path, int access) {
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

ExclusiveFile::~ExclusiveFile() { close(); }

std::error_code ExclusiveFile::create(const std::filesystem::path& path) {
  close();
  m_handle = createNew(path, O_WRONLY);
  return m_handle < 0 ? lastError() : std::error_code();
}

std::error_code ExclusiveFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_handle, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code ExclusiveFile::close() {
  if (m_handle < 0) return {};
  const int result = ::close(m_handle);
  m_handle = -1;
  return result == 0 ? std::error_code() : lastError();
}

bool userMayWrite(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

ScratchFile createScratchFile(const std::filesystem::path& path, std::error_code& error) {
  ScratchFile scratch;
  const int handle = createNew(path, O_RDWR);
  if (handle < 0) {
    error = lastError();
    return scratch;
  }
  // Should the name stay (it hardly can), the next run's clean-up of stale
  // temporary files takes it.
  scratch.nameRemains = ::unlink(path.c_str()) != 0;
  scratch.file.reset(::fdopen(handle, "w+b"));
  if (!scratch.file) {
    error = lastError();
    ::close(handle);
  }
  return scratch;
}

}  // namespace tessaly
