#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "copy/package_check_file.h"

namespace tessaly {

RegularFile openRegularFile(const std::filesystem::path& path) {
  RegularFile result;
  // O_NONBLOCK: opening a FIFO without a writer would wait for one.
  const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (handle < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      result.opening = FileOpening::missing;
    } else if (error == ELOOP || error == ENXIO) {
      result.opening = FileOpening::notRegular;
    } else {
      result.opening = FileOpening::unreadable;
      result.reason = std::generic_category().message(error);
    }
    return result;
  }
  struct stat status {};
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(handle);
    result.opening = FileOpening::notRegular;
    return result;
  }
  result.file.reset(::fdopen(handle, "rb"));
  if (!result.file) {
    result.reason = std::generic_category().message(errno);
    ::close(handle);
    result.opening = FileOpening::unreadable;
    return result;
  }
  result.opening = FileOpening::opened;
  result.size = static_cast<std::uint64_t>(status.st_size);
  return result;
}

}  // namespace tessaly
