/*
 * Offers the same calls through std::filesystem and the C runtime: the name's status is taken
 * without following a link, and only a regular file is then opened by name. FileFolder keeps only
 * its path, so each lookup joins it to the name inside.
 */
#include <cstdio>
#include <system_error>

#include "copy/package_check_file.h"

namespace tessaly {

RegularFile openRegularFile(const std::filesystem::path& path) {
  RegularFile result;
  std::error_code error;
  // symlink_status: a link at the name is not followed.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (!std::filesystem::exists(status)) {
    result.opening = FileOpening::missing;
    return result;
  }
  if (!std::filesystem::is_regular_file(status)) {
    result.opening = FileOpening::notRegular;
    return result;
  }
  result.file.reset(::_wfopen(path.c_str(), L"rb"));
  // The size is taken by path after opening; a failure of either drops the file and reports it
  // unreadable.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!result.file || error) {
    result.file.reset();
    result.opening = FileOpening::unreadable;
    // error is set only by file_size, so a failed open alone gets this fixed text.
    result.reason = error ? error.message() : "cannot open the file";
    return result;
  }
  result.opening = FileOpening::opened;
  result.size = size;
  return result;
}

RegularFileHead readRegularFileHead(const std::filesystem::path& path, std::size_t count) {
  RegularFile file = openRegularFile(path);
  RegularFileHead head{file.opening, file.size, {}, file.reason};
  if (file.opening != FileOpening::opened) return head;
  head.bytes.resize(count);
  // fread returns how many bytes it read, so a short file or a read error only shortens bytes.
  head.bytes.resize(std::fread(head.bytes.data(), 1, count, file.file.get()));
  return head;
}

// Looked in by its path: what works here.
FileFolder::FileFolder(std::filesystem::path folder, FolderLookup) : m_path(std::move(folder)) {}

FileFolder::~FileFolder() = default;

RegularFileHead FileFolder::readHead(const std::filesystem::path& inside, std::size_t count) const {
  return readRegularFileHead(m_path / inside, count);
}

std::filesystem::file_status FileFolder::linkStatus(const std::filesystem::path& inside) const {
  std::error_code error;
  return std::filesystem::symlink_status(m_path / inside, error);
}

}  // namespace tessaly
