#include "copy/package_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "copy/package_layout.h"
#include "copy/package_row.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

std::string systemReason(int error) { return utf8ToGbk(std::generic_category().message(error)); }

}  // namespace

PackageBody::PackageBody(const std::filesystem::path& packagePath)
    : m_path(pendingTemporaryName(packagePath)) {
  std::error_code error;
  m_scratch = createScratchFile(m_path, error);
  if (!m_scratch.file)
    m_error = FileError{m_path, systemReason(error.value()), fileFailureKind(error)};
}

PackageBody::~PackageBody() { discard(); }

void PackageBody::discard() {
  std::lock_guard lock(m_mutex);
  if (!m_scratch.file) return;
  m_scratch.file.reset();
  // Where closing did not take the name with it.
  std::error_code ignored;
  if (m_scratch.nameRemains) std::filesystem::remove(m_path, ignored);
}

bool PackageBody::append(std::string_view markerRow) {
  return appendWritten(replaceMarkers(markerRow));
}

bool PackageBody::appendWritten(std::string_view row) {
  std::lock_guard lock(m_mutex);
  if (!m_scratch.file) return false;
  if (std::fseek(m_scratch.file.get(), 0, SEEK_END) != 0 ||
      std::fwrite(row.data(), 1, row.size(), m_scratch.file.get()) != row.size()) {
    if (!m_error) {
      const int code = errno;
      m_error = FileError{m_path, systemReason(code),
                          fileFailureKind(std::error_code(code, std::generic_category()))};
    }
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

std::optional<FileError> PackageBody::error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

bool PackageBody::readChunks(void (*sink)(void*, std::string_view), void* context) const {
  std::lock_guard lock(m_mutex);
  if (!m_scratch.file) return m_rows == 0;
  std::FILE* file = m_scratch.file.get();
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
                                      PendingFile& file) {
  const auto fail = [&file](std::string reason, FailureKind kind = FailureKind::other) {
    file.discard();
    return FileError{file.target(), std::move(reason), kind};
  };
  if (auto collecting = body.error()) return fail(collecting->reason, collecting->kind);
  file.write(packageLayout(format).header);
  const bool bodyRead = body.readAll([&file](std::string_view piece) { file.write(piece); });
  if (!file.error().empty())
    return fail(utf8ToGbk(file.error()), fileFailureKind(file.errorCode()));
  if (!bodyRead) return fail(utf8ToGbk("已收集的数据无法读回"));
  return std::nullopt;
}

std::optional<FileError> writePackage(const PackageBody& body, PackageFormat format,
                                      const std::filesystem::path& path) {
  if (path.empty()) return FileError{path, utf8ToGbk("未指定文件名")};
  PendingFile file(path);
  if (auto error = writePackage(body, format, file)) return error;
  if (!file.commit())
    return FileError{path, utf8ToGbk(file.error()), fileFailureKind(file.errorCode())};
  return std::nullopt;
}

}  // namespace tessaly
