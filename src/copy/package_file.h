#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "shared/exclusive_file.h"
#include "shared/package_format.h"
#include "shared/pending_file.h"
#include "shared/result.h"

namespace tessaly {

// The collected package rows of one run, kept in a temporary file beside
// the package so memory stays flat however many rows a run collects, and a
// small or full system temporary folder never fails a run. The file is a
// scratch file (see createScratchFile) under a pending file's temporary
// name (see pendingTemporaryName), so its name is gone once the body is
// discarded or destroyed, even when the process is killed. Rows come in
// marker form and are stored with every marker already turned into a quote.
// Safe to append from several threads.
class PackageBody {
 public:
  explicit PackageBody(const std::filesystem::path& packagePath);
  ~PackageBody();
  PackageBody(const PackageBody&) = delete;
  PackageBody& operator=(const PackageBody&) = delete;

  // Appends one row (marker form, ending in "\r\n"); the first failure
  // while collecting when the temporary file cannot take it.
  Result<void> append(std::string_view markerRow);
  // Appends a row already in the form written to the package.
  Result<void> appendWritten(std::string_view row);

  int rowCount() const;
  // Fine, or the first failure while collecting: it names the temporary
  // file.
  Result<void> state() const;

  // Frees the gathered rows once they have been written; the body reads
  // and takes no more.
  void discard();

  // Calls `sink` with the stored bytes, in pieces, in the order appended.
  // False when the temporary file cannot be read back.
  template <typename Sink>
  bool readAll(Sink&& sink) const;

 private:
  bool readChunks(void (*sink)(void*, std::string_view), void* context) const;

  mutable std::mutex m_mutex;
  ScratchFile m_scratch;
  std::filesystem::path m_path;  // where the rows are gathered, for messages
  int m_rows = 0;
  std::uint64_t m_bytes = 0;
  std::optional<Failure> m_failure;
};

template <typename Sink>
bool PackageBody::readAll(Sink&& sink) const {
  using Target = std::remove_reference_t<Sink>;
  return readChunks(
      [](void* context, std::string_view piece) { (*static_cast<Target*>(context))(piece); },
      &sink);
}

// Every marker of a text in marker form turned into a double quote (whole
// GBK characters only, so a marker never borrows the trail byte of 東).
std::string replaceMarkers(std::string_view markerText);

// Writes header + body into the pending package file; committing it puts
// the package in place. A failure names the package file.
Result<void> writePackage(const PackageBody& body, PackageFormat format, PendingFile& file);

// Writes header + body as the package file at `path`, whole or not at all
// (see PendingFile). On failure nothing is left at `path` that was not
// there before.
Result<void> writePackage(const PackageBody& body, PackageFormat format,
                          const std::filesystem::path& path);

}  // namespace tessaly
