/*
 * Gives the run journal a file on Windows through a file handle that WriteFile and
 * FlushFileBuffers act on. openJournalFile opens or creates the file while sharing read, write and
 * delete, cuts it to the bytes being kept, and hands the handle to a WindowsJournalFile that
 * closes it when destroyed. Each error code becomes text through the system category.
 */
#include <windows.h>

#include <system_error>

#include "copy/run_journal_file.h"

namespace tessaly {
namespace {

std::string systemText(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

// The journal's handle, shared as openJournalFile says why.
class WindowsJournalFile : public JournalFile {
 public:
  explicit WindowsJournalFile(HANDLE file) : m_file(file) {}
  ~WindowsJournalFile() override { CloseHandle(m_file); }
  WindowsJournalFile(const WindowsJournalFile&) = delete;
  WindowsJournalFile& operator=(const WindowsJournalFile&) = delete;

  bool append(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      // WriteFile takes a DWORD count, so each call writes at most 0x40000000 bytes. For example,
      // a larger payload is sent in several calls, and each call removes what was actually
      // written.
      const DWORD want = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(m_file, bytes.data(), want, &written, nullptr))
        return fail(error, GetLastError());
      // A successful call that wrote nothing is reported as a full disk, so the loop always moves
      // forward or stops.
      if (written == 0) return fail(error, ERROR_DISK_FULL);
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool flush(std::string& error) override {
    return FlushFileBuffers(m_file) ? true : fail(error, GetLastError());
  }

 private:
  static bool fail(std::string& error, DWORD code) {
    error = systemText(code);
    return false;
  }

  HANDLE m_file;
};

}  // namespace

std::unique_ptr<JournalFile> openJournalFile(const std::filesystem::path& path,
                                             std::uint64_t keepBytes, std::string& error) {
  // A stopped run may still hold its journal open while its workers end; it
  // writes no more records, and the next run of the package must open it.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = systemText(GetLastError());
    return nullptr;
  }
  LARGE_INTEGER keep;
  keep.QuadPart = static_cast<LONGLONG>(keepBytes);
  // Moving the pointer to keepBytes and setting the end there truncates the file, or extends it,
  // to that length. The pointer is left at that end, so appends follow the kept records.
  if (!SetFilePointerEx(file, keep, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    error = systemText(GetLastError());
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<WindowsJournalFile>(file);
}

}  // namespace tessaly
