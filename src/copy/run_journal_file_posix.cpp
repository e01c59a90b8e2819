/*
 * Gives the run journal a file on Linux that writes bytes and makes them durable through plain
 * descriptor calls. openJournalFile opens and trims the file to the bytes being kept, then hands
 * its descriptor to a PosixJournalFile, which owns it and closes it when destroyed. append() loops
 * until every byte is written, and flush() forces the data to disk with fdatasync().
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "copy/run_journal_file.h"

namespace tessaly {
namespace {

std::string systemText(int error) { return std::generic_category().message(error); }

class PosixJournalFile : public JournalFile {
 public:
  explicit PosixJournalFile(int fd) : m_fd(fd) {}
  ~PosixJournalFile() override { close(m_fd); }
  PosixJournalFile(const PosixJournalFile&) = delete;
  PosixJournalFile& operator=(const PosixJournalFile&) = delete;

  bool append(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      const ssize_t written = write(m_fd, bytes.data(), bytes.size());
      // A write cut short by a signal is retried as if nothing was written.
      if (written < 0 && errno == EINTR) continue;
      // A write that returns zero bytes is reported as ENOSPC, so the loop cannot spin forever.
      if (written <= 0) return fail(error, written < 0 ? errno : ENOSPC);
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  bool flush(std::string& error) override {
    // fdatasync is retried after EINTR; any other errno becomes the error text.
    while (fdatasync(m_fd) != 0) {
      if (errno != EINTR) return fail(error, errno);
    }
    return true;
  }

 private:
  static bool fail(std::string& error, int code) {
    error = systemText(code);
    return false;
  }

  int m_fd;
};

}  // namespace

std::unique_ptr<JournalFile> openJournalFile(const std::filesystem::path& path,
                                             std::uint64_t keepBytes, std::string& error) {
  // There is no O_TRUNC, so existing records survive the open. The ftruncate below cuts the file
  // to exactly keepBytes, and O_NOFOLLOW refuses a symbolic link as the last path part.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = systemText(errno);
    return nullptr;
  }
  // ftruncate sets the length to keepBytes, which drops a torn tail or extends the file with
  // zeros. Seeking to the end then makes appends land after the kept records.
  if (ftruncate(fd, static_cast<off_t>(keepBytes)) != 0 || lseek(fd, 0, SEEK_END) < 0) {
    error = systemText(errno);
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixJournalFile>(fd);
}

}  // namespace tessaly
