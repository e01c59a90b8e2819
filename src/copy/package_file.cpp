#include "copy/package_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include "copy/package_layout.h"
#include "copy/package_row.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

std::string systemReason(int error) { return utf8ToGbk(std::generic_category().message(error)); }

std::string systemReason(const std::error_code& error) { return utf8ToGbk(error.message()); }

// A name beside `path` that no other write of this process uses.
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path temporary = path;
  temporary += "." + std::to_string(stamp) + "-" + std::to_string(counter++) + ".partial";
  return temporary;
}

}  // namespace

PackageBody::PackageBody() : m_file(std::tmpfile()) {
  if (!m_file) m_error = FileError{std::filesystem::temp_directory_path(), systemReason(errno)};
}

bool PackageBody::append(std::string_view markerRow) {
  const std::string row = replaceMarkers(markerRow);
  std::lock_guard lock(m_mutex);
  if (!m_file) return false;
  if (std::fseek(m_file.get(), 0, SEEK_END) != 0 ||
      std::fwrite(row.data(), 1, row.size(), m_file.get()) != row.size()) {
    if (!m_error) m_error = FileError{std::filesystem::temp_directory_path(), systemReason(errno)};
    return false;
  }
  ++m_rows;
  m_bytes += row.size();
  return true;
}

int PackageBody::rowCount() const {
  std::lock_guard lock(m_mutex);
  return m_rows;
}

std::uint64_t PackageBody::byteCount() const {
  std::lock_guard lock(m_mutex);
  return m_bytes;
}

std::optional<FileError> PackageBody::error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

bool PackageBody::readChunks(void (*sink)(void*, std::string_view), void* context) const {
  std::lock_guard lock(m_mutex);
  if (!m_file) return m_rows == 0;
  std::FILE* file = m_file.get();
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  std::array<char, 64 * 1024> buffer;
  std::uint64_t left = m_bytes;
  while (left > 0) {
    const std::size_t want = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
    const std::size_t got = std::fread(buffer.data(), 1, want, file);
    if (got == 0) return false;
    sink(context, std::string_view(buffer.data(), got));
    left -= got;
  }
  return true;
}

std::string replaceMarkers(std::string_view markerText) {
  return replaceGbk(markerText, kMarkerQuote, "\"");
}

std::optional<FileError> writePackage(const PackageBody& body, PackageFormat format,
                                      const std::filesystem::path& path) {
  if (path.empty()) return FileError{path, utf8ToGbk("no file name given")};
  if (auto collecting = body.error()) return FileError{path, collecting->reason};

  const std::filesystem::path temporary = temporaryBeside(path);
  auto fail = [&](std::string reason) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return FileError{path, std::move(reason)};
  };

  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) return fail(systemReason(errno));
  const std::string& header = packageLayout(format).header;
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  const bool bodyRead = body.readAll([&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
  if (!bodyRead) return fail(utf8ToGbk("the collected rows could not be read back"));
  out.flush();
  const bool written = static_cast<bool>(out);
  const int writeErrno = errno;
  out.close();
  if (!written || out.fail()) return fail(systemReason(writeErrno ? writeErrno : EIO));

  std::error_code renameError;
  std::filesystem::rename(temporary, path, renameError);
  if (renameError) return fail(systemReason(renameError));
  return std::nullopt;
}

}  // namespace tessaly
