/*
 * Opens the files a package names without following a link at the name and without waiting on
 * them, keeping only regular files. openRegular is the one shared step: openat with O_NOFOLLOW and
 * O_NONBLOCK, then fstat on the open handle decides whether it is a regular file. readHeadAt
 * builds on it to read a file's first bytes, and openRegularFile hands the handle to a FILE.
 * FileFolder opens its folder once when asked to hold it, and looks files up relative to that
 * handle; when the open fails (handle -1) it joins whole paths instead.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "copy/package_check_file.h"

namespace tessaly {

namespace {

// Opens `path` (relative to the folder `at`) read-only when it is a
// regular file; the handle (or -1) and what was found, with the file's size.
int openRegular(int at, const std::filesystem::path& path, FileOpening& opening,
                std::uint64_t& size, std::string& reason) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  const int handle = ::openat(at, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (handle < 0) {
    const int error = errno;
    // ENOTDIR means a part before the last name is no folder, so nothing has the name.
    if (error == ENOENT || error == ENOTDIR) {
      opening = FileOpening::missing;
    } else if (error == ELOOP || error == ENXIO) {
      opening = FileOpening::notRegular;
    } else {
      opening = FileOpening::unreadable;
      reason = std::generic_category().message(error);
    }
    return -1;
  }
  struct stat status {};
  // The status comes from the open handle, not the name, so the file checked is the file read; a
  // FIFO or device opened without waiting is closed here.
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(handle);
    opening = FileOpening::notRegular;
    return -1;
  }
  opening = FileOpening::opened;
  size = static_cast<std::uint64_t>(status.st_size);
  return handle;
}

RegularFileHead readHeadAt(int at, const std::filesystem::path& path, std::size_t count) {
  RegularFileHead head;
  const int handle = openRegular(at, path, head.opening, head.size, head.reason);
  if (handle < 0) return head;
  head.bytes.resize(count);
  // A single read call: bytes holds what it returned, fewer than count for a shorter file.
  const ssize_t got = ::read(handle, head.bytes.data(), count);
  if (got < 0) {
    head.reason = std::generic_category().message(errno);
    head.opening = FileOpening::unreadable;
  }
  head.bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  ::close(handle);
  return head;
}

// Gives the held-open lookup the same file kinds std::filesystem::symlink_status reports by path.
std::filesystem::file_type fileType(mode_t mode) {
  using std::filesystem::file_type;
  if (S_ISREG(mode)) return file_type::regular;
  if (S_ISDIR(mode)) return file_type::directory;
  if (S_ISLNK(mode)) return file_type::symlink;
  if (S_ISFIFO(mode)) return file_type::fifo;
  if (S_ISCHR(mode)) return file_type::character;
  if (S_ISBLK(mode)) return file_type::block;
  if (S_ISSOCK(mode)) return file_type::socket;
  return file_type::unknown;
}

}  // namespace

RegularFile openRegularFile(const std::filesystem::path& path) {
  RegularFile result;
  const int handle = openRegular(AT_FDCWD, path, result.opening, result.size, result.reason);
  if (handle < 0) return result;
  // After fdopen succeeds, closing the FILE closes the handle; when it fails the handle is still
  // ours, hence the close below.
  result.file.reset(::fdopen(handle, "rb"));
  if (!result.file) {
    result.reason = std::generic_category().message(errno);
    ::close(handle);
    result.opening = FileOpening::unreadable;
  }
  return result;
}

RegularFileHead readRegularFileHead(const std::filesystem::path& path, std::size_t count) {
  return readHeadAt(AT_FDCWD, path, count);
}

// A failed open leaves -1, and every lookup then goes by the whole path.
FileFolder::FileFolder(std::filesystem::path folder, FolderLookup lookup)
    : m_path(std::move(folder)),
      m_handle(lookup == FolderLookup::heldOpen
                   ? ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC)
                   : -1) {}

FileFolder::~FileFolder() {
  if (m_handle >= 0) ::close(m_handle);
}

RegularFileHead FileFolder::readHead(const std::filesystem::path& inside, std::size_t count) const {
  if (m_handle < 0) return readHeadAt(AT_FDCWD, m_path / inside, count);
  return readHeadAt(m_handle, inside, count);
}

std::filesystem::file_status FileFolder::linkStatus(const std::filesystem::path& inside) const {
  std::error_code error;
  if (m_handle < 0) return std::filesystem::symlink_status(m_path / inside, error);
  struct stat status {};
  // AT_SYMLINK_NOFOLLOW keeps this in step with symlink_status on the other branch.
  if (::fstatat(m_handle, inside.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    // Like symlink_status with an error code: not_found when nothing has the name, none for any
    // other failure.
    return std::filesystem::file_status(errno == ENOENT || errno == ENOTDIR
                                            ? std::filesystem::file_type::not_found
                                            : std::filesystem::file_type::none);
  }
  return std::filesystem::file_status(fileType(status.st_mode),
                                      static_cast<std::filesystem::perms>(status.st_mode & 07777));
}

}  // namespace tessaly
