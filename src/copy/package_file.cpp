/*
 * Gathers a run's package rows in a scratch file and writes them, after the format's header, into
 * a pending package file. The constructor makes the scratch file under the pending temporary name.
 * append turns markers into quotes; appendWritten adds bytes at the end under the mutex and counts
 * rows and bytes. readChunks reads back exactly the counted bytes. writePackage checks the body,
 * writes the header and then the body, and discards the pending file on any failure.
 */
#include "copy/package_file.h"

#include <array>
#include <cerrno>
#include <system_error>

#include "copy/package_layout.h"
#include "copy/package_row.h"
#include "shared/file_failure.h"
#include "shared/path_text.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

PackageBody::PackageBody(const std::filesystem::path& packagePath)
    : m_path(pendingTemporaryName(packagePath)) {
  // When the scratch file cannot be made, its failure is kept so that later appends and state()
  // return it.
  Result<ScratchFile> scratch = createScratchFile(m_path);
  if (scratch) {
    m_scratch = std::move(*scratch);
  } else {
    m_failure = scratch.failure();
  }
}

PackageBody::~PackageBody() { discard(); }

void PackageBody::discard() {
  std::lock_guard lock(m_mutex);
  // Only the first call does anything, because the file is null afterwards, so the destructor's
  // call after an explicit discard is harmless.
  if (!m_scratch.file) return;
  m_scratch.file.reset();
  // Where closing did not take the name with it.
  std::error_code ignored;
  if (m_scratch.nameRemains) std::filesystem::remove(m_path, ignored);
}

Result<void> PackageBody::append(std::string_view markerRow) {
  return appendWritten(replaceMarkers(markerRow));
}

Result<void> PackageBody::appendWritten(std::string_view row) {
  std::lock_guard lock(m_mutex);
  // A body whose file could not be made, or one discarded, takes no more.
  if (!m_scratch.file) return m_failure.value_or(Failure{});
  // The seek keeps appends at the end even after readChunks has moved the position back to the
  // start.
  if (std::fseek(m_scratch.file.get(), 0, SEEK_END) != 0 ||
      std::fwrite(row.data(), 1, row.size(), m_scratch.file.get()) != row.size()) {
    if (!m_failure) m_failure = fileFailure(m_path, {errno, std::generic_category()});
    return *m_failure;
  }
  ++m_rows;
  m_bytes += row.size();
  return {};
}

int PackageBody::rowCount() const {
  std::lock_guard lock(m_mutex);
  return m_rows;
}

Result<void> PackageBody::state() const {
  std::lock_guard lock(m_mutex);
  if (m_failure) return *m_failure;
  return {};
}

bool PackageBody::readChunks(void (*sink)(void*, std::string_view), void* context) const {
  std::lock_guard lock(m_mutex);
  // A body discarded after rows were gathered reports false here.
  if (!m_scratch.file) return m_rows == 0;
  std::FILE* file = m_scratch.file.get();
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  std::array<char, 64 * 1024> buffer;
  // Reads exactly m_bytes rather than to the end of the file, and a zero-byte read before then
  // fails. For example, 150000 bytes arrive as 65536, 65536 and 18928.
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

Result<void> writePackage(const PackageBody& body, PackageFormat format, PendingFile& file) {
  const auto fail = [&file](const std::string& reason, FailureKind kind = FailureKind::other) {
    file.discard();
    return Failure{kind, gbkFromPath(file.target()), reason};
  };
  if (Result<void> collected = body.state(); !collected) {
    return fail(collected.failure().detail, collected.failure().kind);
  }
  // A failed write is kept by the file and told by state() below.
  static_cast<void>(file.write(packageLayout(format).header));
  const bool bodyRead =
      body.readAll([&file](std::string_view piece) { static_cast<void>(file.write(piece)); });
  // The write state is checked before the read-back result, so a failed write is the one reported.
  if (Result<void> written = file.state(); !written) {
    return fail(written.failure().detail, written.failure().kind);
  }
  if (!bodyRead) return fail(utf8ToGbk("已收集的数据无法读回"));
  return {};
}

Result<void> writePackage(const PackageBody& body, PackageFormat format,
                          const std::filesystem::path& path) {
  if (path.empty()) return Failure{FailureKind::other, {}, utf8ToGbk("未指定文件名")};
  PendingFile file(path);
  if (Result<void> written = writePackage(body, format, file); !written) return written;
  return file.commit();
}

}  // namespace tessaly
