// FileDispositionInfoEx is declared from Windows 10 1709 on.
#define _WIN32_WINNT 0x0A000002
#include <windows.h>
// windows.h first
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>

#include "shared/exclusive_file.h"
#include "shared/file_failure.h"

namespace tessaly {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// _O_EXCL makes the open fail on any existing name, a link included. The
// wide call keeps every character of the name, whatever the ANSI code page.
std::error_code createNew(const std::filesystem::path& path, int access, int share, int& handle) {
  const errno_t failed = _wsopen_s(&handle, path.c_str(), access | _O_CREAT | _O_EXCL | _O_BINARY,
                                   share, _S_IREAD | _S_IWRITE);
  if (failed == 0) return {};
  handle = -1;
  return {failed, std::generic_category()};
}

}  // namespace

ExclusiveFile::~ExclusiveFile() { static_cast<void>(close()); }

Result<void> ExclusiveFile::create(const std::filesystem::path& path) {
  static_cast<void>(close());
  m_path = path;
  const std::error_code code = createNew(path, _O_WRONLY | _O_NOINHERIT, _SH_DENYWR, m_handle);
  if (code) return fileFailure(path, code);
  return {};
}

Result<void> ExclusiveFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<unsigned>(bytes.size());
    const int written = _write(m_handle, bytes.data(), chunk);
    if (written < 0) return fileFailure(m_path, lastError());
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<void> ExclusiveFile::close() {
  if (m_handle < 0) return {};
  const int result = _close(m_handle);
  m_handle = -1;
  if (result != 0) return fileFailure(m_path, lastError());
  return {};
}

bool userMayWrite(const std::filesystem::path& path) { return _waccess(path.c_str(), 2) == 0; }

Result<ScratchFile> createScratchFile(const std::filesystem::path& path) {
  // _O_TEMPORARY has the system delete the file when its last handle
  // closes, at the process's end at the latest; the name itself goes at
  // once only where POSIX deletion is supported (Windows 10 on NTFS).
  int handle = -1;
  const std::error_code code =
      createNew(path, _O_RDWR | _O_TEMPORARY | _O_NOINHERIT, _SH_DENYRW, handle);
  if (code) return fileFailure(path, code);
  ScratchFile scratch;
  FILE_DISPOSITION_INFO_EX gone{FILE_DISPOSITION_FLAG_DELETE |
                                FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  scratch.nameRemains = !SetFileInformationByHandle(
      reinterpret_cast<HANDLE>(_get_osfhandle(handle)), FileDispositionInfoEx, &gone, sizeof gone);
  scratch.file.reset(_fdopen(handle, "w+b"));
  if (!scratch.file) {
    const std::error_code failed = lastError();
    _close(handle);
    return fileFailure(path, failed);
  }
  return scratch;
}

}  // namespace tessaly
