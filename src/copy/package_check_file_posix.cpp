#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "copy/package_check_file.h"

namespace tessaly {

namespace {

// Opens `path` read-only when it is a regular file; the handle (or -1) and
// what was found, with the file's size.
int openRegular(const std::filesystem::path& path, FileOpening& opening, std::uint64_t& size,
                std::string& reason) {
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (handle < 0) {
    const int error = errno;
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
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(handle);
    opening = FileOpening::notRegular;
    return -1;
  }
  opening = FileOpening::opened;
  size = static_cast<std::uint64_t>(status.st_size);
  return handle;
}

}  // namespace

RegularFile openRegularFile(const std::filesystem::path& path) {
  RegularFile result;
  const int handle = openRegular(path, result.opening, result.size, result.reason);
  if (handle < 0) return result;
  result.file.reset(::fdopen(handle, "rb"));
  if (!result.file) {
    result.reason = std::generic_category().message(errno);
    ::close(handle);
    result.opening = FileOpening::unreadable;
  }
  return result;
}

RegularFileHead readRegularFileHead(const std::filesystem::path& path, std::size_t count) {
  RegularFileHead head;
  const int handle = openRegular(path, head.opening, head.size, head.reason);
  if (handle < 0) return head;
  head.bytes.resize(count);
  const ssize_t got = ::read(handle, head.bytes.data(), count);
  if (got < 0) {
    head.reason = std::generic_category().message(errno);
    head.opening = FileOpening::unreadable;
  }
  head.bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  ::close(handle);
  return head;
}

}  // namespace tessaly
