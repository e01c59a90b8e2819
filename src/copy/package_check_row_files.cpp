#include "copy/package_check_row_files.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <thread>

#include "copy/package_paths.h"
#include "copy/picture_file_sink.h"
#include "copy/picture_type.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

constexpr std::string_view kLocalFilePrefix = "file://";

using PathText = std::filesystem::path::string_type;

std::filesystem::path absoluteNormal(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return (error ? path : absolute).lexically_normal();
}

// With links resolved as far as the path exists, so that a path given
// another way (through a link) compares equal.
std::filesystem::path canonicalForm(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? absoluteNormal(path) : canonical;
}

bool isUnder(const std::filesystem::path& file, const std::filesystem::path& folder) {
  const auto [mismatch, unused] =
      std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return mismatch == folder.end() || (std::next(mismatch) == folder.end() && mismatch->empty());
}

// Whether `file` lies inside `folder`: by their absolute forms, and only
// where those differ by their forms with links resolved, which costs a
// system call per folder level.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
  return isUnder(absoluteNormal(file), absoluteNormal(folder)) ||
         isUnder(canonicalForm(file), canonicalForm(folder));
}

bool isSeparator(std::filesystem::path::value_type c) {
  return c == '/' || c == std::filesystem::path::preferred_separator;
}

// The absolute, normal text of a folder without a separator at its end.
PathText folderText(const std::filesystem::path& folder) {
  PathText text = absoluteNormal(folder).native();
  while (!text.empty() && isSeparator(text.back())) text.pop_back();
  return text;
}

// The rest of `file` after `folder` (as folderText gives it) when `file` is
// written as a normal path below it: no empty, "." or ".." part. Such a
// file is inside the folder by its absolute form, and looking it up from
// the folder finds what its whole path names. Empty for any other file.
PathText normalPathBelow(const PathText& file, const PathText& folder) {
  if (file.size() <= folder.size() + 1 || !file.starts_with(folder) ||
      !isSeparator(file[folder.size()])) {
    return {};
  }
  const PathText rest = file.substr(folder.size() + 1);
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::size_t length = end - start;
    const bool dots = (length == 1 || length == 2) &&
                      std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(start),
                                  rest.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](auto c) { return c == '.'; });
    if (length == 0 || dots) return {};
    start = end + 1;
  }
  return rest;
}

}  // namespace

std::string shownPath(const std::filesystem::path& path) { return gbkToUtf8(gbkFromPath(path)); }

std::size_t RowFiles::heldBytes() const {
  std::size_t bytes = pictures.size();
  for (const std::string& address : localAddresses) bytes += address.size();
  return bytes;
}

std::vector<std::string> localAddressesOf(std::string_view description) {
  std::vector<std::string> addresses;
  for (std::size_t at = description.find(kLocalFilePrefix); at != std::string_view::npos;
       at = description.find(kLocalFilePrefix, at + 1)) {
    const std::size_t end = description.find_first_of("\"'<>", at);
    addresses.emplace_back(description.substr(at, end - at));
  }
  return addresses;
}

RowFilesCheck::RowFilesCheck(const FileFolder& pictureFolder)
    : m_folder(pictureFolder), m_folderText(folderText(pictureFolder.path())) {}

void RowFilesCheck::check(RowFiles& row) const {
  checkPictures(row);
  for (const std::string& address : row.localAddresses) checkLocalFile(row, address);
}

void RowFilesCheck::checkPictures(RowFiles& row) const {
  const std::string_view pictures = row.pictures;
  for (std::size_t start = 0; start < pictures.size();) {
    std::size_t end = pictures.find(';', start);
    if (end == std::string_view::npos) end = pictures.size();
    const std::string_view entry = pictures.substr(start, end - start);
    start = end + 1;
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (name.empty()) continue;
    ++row.pictureCount;
    // A name is one file name in the folder: an absolute name or one with
    // ".." would be followed out of it.
    if (name.find_first_of("/\\") != std::string_view::npos) {
      row.add(PackageProblemKind::pictureOutside, gbkToUtf8(name));
      continue;
    }
    checkPictureFile(row, pathFromGbk(std::string(name) + ".tbi"));
  }
}

void RowFilesCheck::checkPictureFile(RowFiles& row, const std::filesystem::path& name) const {
  const RegularFileHead picture = m_folder.readHead(name, PictureTypeSink::kTypeBytes);
  const auto shownFile = [&] { return shownPath(m_folder.path() / name); };
  switch (picture.opening) {
    case FileOpening::missing:
      return row.add(PackageProblemKind::missingPicture, shownFile());
    case FileOpening::notRegular:
      return row.add(PackageProblemKind::notRegularPicture, shownFile());
    case FileOpening::unreadable:
      return row.add(PackageProblemKind::unreadablePicture,
                     shownFile() + " (" + picture.reason + ")");
    case FileOpening::opened:
      break;
  }
  if (picture.size == 0) return row.add(PackageProblemKind::emptyPicture, shownFile());
  if (!isPicture(picture.bytes)) {
    row.add(PackageProblemKind::notAPicture,
            shownFile() + " (" + notAPictureReason(picture.bytes) + ")");
  }
}

void RowFilesCheck::checkLocalFile(RowFiles& row, std::string_view address) const {
  const std::filesystem::path file = localFilePath(address);
  const PathText below = normalPathBelow(file.native(), m_folderText);
  std::error_code error;
  const std::filesystem::file_status status =
      !below.empty() ? m_folder.linkStatus(below) : std::filesystem::symlink_status(file, error);
  if (!std::filesystem::exists(status)) {
    row.add(PackageProblemKind::missingLocalFile, shownPath(file));
  } else if (!std::filesystem::is_regular_file(status)) {
    row.add(PackageProblemKind::missingLocalFile, shownPath(file) + " (not a regular file)");
  } else if (below.empty() && !isInside(file, m_folder.path())) {
    row.add(PackageProblemKind::localFileOutside, shownPath(file));
  }
}

void RowFilesCheck::check(std::span<RowFiles> rows) const {
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < rows.size();) check(rows[i]);
  };
  if (rows.size() < 2) return work();
  // Most of the time goes to system calls on small files, which the two
  // threads overlap. What the helper throws is thrown here, as from one
  // thread.
  std::exception_ptr failed;
  {
    const std::jthread helper([&] {
      try {
        work();
      } catch (...) {
        failed = std::current_exception();
      }
    });
    work();
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace tessaly
