/*
 * Creates new files for writing, never opening a name that already exists, and reports failures as
 * generic errno codes; a Windows and a POSIX branch each define the same four functions. create
 * closes any handle held first. close sets the handle back to -1, so a second close, or the
 * destructor's, does nothing.
 */
#include "shared/exclusive_file.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tessaly {

namespace {

// Must run right after the failing call, before anything else can change errno.
std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

ExclusiveFile::~ExclusiveFile() { close(); }

#ifdef _WIN32

std::error_code ExclusiveFile::create(const std::filesystem::path& path) {
  close();
  // _O_EXCL makes the open fail on any existing name, a link included.
  const errno_t failed =
      _wsopen_s(&m_handle, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYWR,
                _S_IREAD | _S_IWRITE);
  if (failed != 0) {
    m_handle = -1;
    return {failed, std::generic_category()};
  }
  return {};
}

std::error_code ExclusiveFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // _write takes an unsigned count, so at most 2^30 bytes go per call; a 3 GiB buffer takes
    // three calls when each is written whole.
    const unsigned chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<unsigned>(bytes.size());
    const int written = _write(m_handle, bytes.data(), chunk);
    if (written < 0) return lastError();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code ExclusiveFile::close() {
  if (m_handle < 0) return {};
  const int result = _close(m_handle);
  m_handle = -1;
  return result == 0 ? std::error_code() : lastError();
}

// Mode 2 asks for write access.
bool userMayWrite(const std::filesystem::path& path) { return _waccess(path.c_str(), 2) == 0; }

#else

std::error_code ExclusiveFile::create(const std::filesystem::path& path) {
  close();
  // O_NOFOLLOW refuses a link at the name, O_CLOEXEC keeps the handle out of child programs, and
  // the umask narrows 0666.
  m_handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return m_handle < 0 ? lastError() : std::error_code();
}

std::error_code ExclusiveFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_handle, bytes.data(), bytes.size());
    if (written < 0) {
      // A write interrupted by a signal is simply tried again.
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

#endif

}  // namespace tessaly
