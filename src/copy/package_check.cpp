#include "copy/package_check.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "copy/copy_options.h"
#include "copy/item_images.h"
#include "copy/package_check_file.h"
#include "copy/package_check_reader.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// How every local address starts, on every platform.
constexpr std::string_view kLocalFilePrefix = "file://";
constexpr std::size_t kReadPiece = 64 * 1024;

std::string shown(const std::filesystem::path& path) { return gbkToUtf8(gbkFromPath(path)); }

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

// Checks the rows of one layout; pictures only when asked, the description's
// local addresses always.
class RowChecker {
 public:
  RowChecker(const PackageLayout& layout, const std::filesystem::path& pictureFolder,
             bool checkPictures, const PackageProblemSink& sink, PackageCheck& check)
      : m_layout(layout),
        m_pictureFolder(pictureFolder),
        m_checkPictures(checkPictures),
        m_sink(sink),
        m_check(check) {}

  void check(const PackageRecord& record) {
    m_line = record.line;
    ++m_check.rows;
    if (record.truncated) add(PackageProblemKind::truncatedRow, "the file ends inside it");
    if (record.tooLong) {
      add(PackageProblemKind::rowTooLong, "over " + std::to_string(kLongestPackageRow) + " bytes");
      return;
    }
    if (record.nonGbkAt) {
      add(PackageProblemKind::notGbk, "byte " + std::to_string(*record.nonGbkAt) + " of the file");
    }
    if (record.nulAt) {
      add(PackageProblemKind::nulByte, "byte " + std::to_string(*record.nulAt) + " of the file");
    }
    if (record.badQuoting) add(PackageProblemKind::badQuoting, {});
    if (record.bareLineBreak) add(PackageProblemKind::bareLineBreak, {});
    if (record.fieldCount != m_layout.columns) {
      add(PackageProblemKind::columnCount, std::to_string(record.fieldCount) +
                                               " columns, the header has " +
                                               std::to_string(m_layout.columns));
      return;
    }
    if (m_checkPictures) checkPictures(record.field(m_layout.pictureColumn));
    checkLocalFiles(record.field(m_layout.descriptionColumn));
  }

 private:
  // "NAME:1:0:|;NAME:2:0:1627207:28320|;": each NAME is NAME.tbi in the
  // picture folder.
  void checkPictures(std::string_view pictures) {
    for (std::size_t start = 0; start < pictures.size();) {
      std::size_t end = pictures.find(';', start);
      if (end == std::string_view::npos) end = pictures.size();
      const std::string_view entry = pictures.substr(start, end - start);
      start = end + 1;
      const std::string_view name = entry.substr(0, entry.find(':'));
      if (name.empty()) continue;
      ++m_check.pictures;
      // A name is one file name in the folder: an absolute name or one with
      // ".." would be followed out of it.
      if (name.find_first_of("/\\") != std::string_view::npos) {
        add(PackageProblemKind::pictureOutside, gbkToUtf8(name));
        continue;
      }
      checkPictureFile(m_pictureFolder / pathFromGbk(std::string(name) + ".tbi"));
    }
  }

  void checkPictureFile(const std::filesystem::path& file) {
    const RegularFileHead picture = readRegularFileHead(file, PictureTypeSink::kTypeBytes);
    switch (picture.opening) {
      case FileOpening::missing:
        return add(PackageProblemKind::missingPicture, shown(file));
      case FileOpening::notRegular:
        return add(PackageProblemKind::notRegularPicture, shown(file));
      case FileOpening::unreadable:
        return add(PackageProblemKind::unreadablePicture,
                   shown(file) + " (" + picture.reason + ")");
      case FileOpening::opened:
        break;
    }
    if (picture.size == 0) return add(PackageProblemKind::emptyPicture, shown(file));
    if (!isPicture(picture.bytes)) {
      add(PackageProblemKind::notAPicture,
          shown(file) + " (" + notAPictureReason(picture.bytes) + ")");
    }
  }

  // An address ends at its closing quote or the end of its tag; it may hold
  // blanks (title folders do). It must name a regular file inside the
  // picture folder: the listing tool uploads whatever file it names.
  void checkLocalFiles(std::string_view description) {
    for (std::size_t at = description.find(kLocalFilePrefix); at != std::string_view::npos;
         at = description.find(kLocalFilePrefix, at + 1)) {
      const std::size_t end = description.find_first_of("\"'<>", at);
      const std::filesystem::path file = localFilePath(description.substr(at, end - at));
      std::error_code error;
      const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
      if (!std::filesystem::exists(status)) {
        add(PackageProblemKind::missingLocalFile, shown(file));
      } else if (!std::filesystem::is_regular_file(status)) {
        add(PackageProblemKind::missingLocalFile, shown(file) + " (not a regular file)");
      } else if (!isInside(file, m_pictureFolder)) {
        add(PackageProblemKind::localFileOutside, shown(file));
      }
    }
  }

  void add(PackageProblemKind kind, std::string detail) {
    ++m_check.problems;
    m_sink({m_line, m_check.rows, kind, std::move(detail)});
  }

  const PackageLayout& m_layout;
  const std::filesystem::path m_pictureFolder;
  const bool m_checkPictures;
  const PackageProblemSink& m_sink;
  PackageCheck& m_check;
  int m_line = 0;
};

std::size_t longestHeader() {
  std::size_t longest = 0;
  for (PackageFormat format : kPackageFormats) {
    longest = std::max(longest, packageLayout(format).header.size());
  }
  return longest;
}

// Reads an open package: the header, then its rows in pieces.
PackageCheck readPackage(std::FILE* file, const std::filesystem::path& pictureFolder,
                         const PackageProblemSink& sink) {
  PackageCheck check;
  std::string piece(std::max(kReadPiece, longestHeader()), '\0');
  std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
  const std::string_view start(piece.data(), got);
  const PackageLayout* layout = nullptr;
  for (PackageFormat format : kPackageFormats) {
    if (start.starts_with(packageLayout(format).header)) layout = &packageLayout(format);
  }
  if (!layout) {
    ++check.problems;
    sink({1, 0, PackageProblemKind::unknownHeader, {}});
    return check;
  }
  check.format = layout->format;

  RowChecker rows(*layout, pictureFolder, true, sink, check);
  PackageRecordReader reader(layout->columns, kLongestPackageRow,
                             [&rows](const PackageRecord& record) { rows.check(record); });
  const std::string& header = layout->header;
  reader.startAt(1 + static_cast<int>(std::count(header.begin(), header.end(), '\n')),
                 header.size());
  reader.feed(start.substr(header.size()));
  while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
    reader.feed(std::string_view(piece.data(), got));
  }
  reader.finish();
  if (std::ferror(file)) {
    ++check.problems;
    sink({0, 0, PackageProblemKind::unreadable, "a read failed before the end"});
  }
  return check;
}

}  // namespace

std::string packageProblemText(const PackageProblem& problem) {
  std::string text;
  switch (problem.kind) {
    case PackageProblemKind::unreadable:
      text = "cannot read the file";
      break;
    case PackageProblemKind::notRegularFile:
      text = "not a regular file";
      break;
    case PackageProblemKind::unknownHeader:
      text = "the header is neither the format 4 nor the format 5 layout";
      break;
    case PackageProblemKind::notGbk:
      text = "not GBK text";
      break;
    case PackageProblemKind::nulByte:
      text = "a NUL byte";
      break;
    case PackageProblemKind::badQuoting:
      text = "broken quoting: a quote inside an unquoted field or text after a closing quote";
      break;
    case PackageProblemKind::bareLineBreak:
      text = "a line break outside quotes that is not CR LF";
      break;
    case PackageProblemKind::truncatedRow:
      text = "the row is cut short";
      break;
    case PackageProblemKind::rowTooLong:
      text = "the row is too long";
      break;
    case PackageProblemKind::columnCount:
      text = "wrong column count";
      break;
    case PackageProblemKind::splitRow:
      text = "the row reads back as several rows";
      break;
    case PackageProblemKind::pictureOutside:
      text = "picture name leads out of the picture folder";
      break;
    case PackageProblemKind::missingPicture:
      text = "picture missing";
      break;
    case PackageProblemKind::notRegularPicture:
      text = "picture is not a regular file";
      break;
    case PackageProblemKind::unreadablePicture:
      text = "picture cannot be read";
      break;
    case PackageProblemKind::emptyPicture:
      text = "picture file is empty";
      break;
    case PackageProblemKind::notAPicture:
      text = "picture file is not a known picture type";
      break;
    case PackageProblemKind::missingLocalFile:
      text = "the description names a local file that does not exist";
      break;
    case PackageProblemKind::localFileOutside:
      text = "the description names a local file outside the picture folder";
      break;
  }
  if (!problem.detail.empty()) text += ": " + problem.detail;
  return text;
}

bool breaksPackage(PackageProblemKind kind) {
  switch (kind) {
    case PackageProblemKind::pictureOutside:
    case PackageProblemKind::missingPicture:
    case PackageProblemKind::notRegularPicture:
    case PackageProblemKind::unreadablePicture:
    case PackageProblemKind::emptyPicture:
    case PackageProblemKind::notAPicture:
    case PackageProblemKind::missingLocalFile:
    case PackageProblemKind::localFileOutside:
      return false;
    default:
      return true;
  }
}

PackageCheck checkPackage(const std::filesystem::path& packageFile,
                          const std::filesystem::path& pictureFolder,
                          const PackageProblemSink& sink) {
  RegularFile package = openRegularFile(packageFile);
  if (package.opening == FileOpening::opened)
    return readPackage(package.file.get(), pictureFolder, sink);
  PackageCheck check;
  check.problems = 1;
  if (package.opening == FileOpening::notRegular) {
    sink({0, 0, PackageProblemKind::notRegularFile, shown(packageFile)});
  } else {
    const std::string reason = package.reason.empty() ? "" : " (" + package.reason + ")";
    sink({0, 0, PackageProblemKind::unreadable, shown(packageFile) + reason});
  }
  return check;
}

PackageCheck checkPackage(const std::filesystem::path& packageFile,
                          const PackageProblemSink& sink) {
  return checkPackage(packageFile, packageFolder(packageFile), sink);
}

std::vector<PackageProblem> checkPackageRow(std::string_view rowBytes, PackageFormat format,
                                            const std::filesystem::path& pictureFolder, int row) {
  std::vector<PackageProblem> problems;
  const PackageProblemSink sink = [&](const PackageProblem& problem) {
    problems.push_back(problem);
    problems.back().line = 0;
    problems.back().row = row;
  };
  PackageCheck check;
  const PackageLayout& layout = packageLayout(format);
  RowChecker rows(layout, pictureFolder, false, sink, check);
  PackageRecordReader reader(layout.columns, kLongestPackageRow,
                             [&rows](const PackageRecord& record) { rows.check(record); });
  reader.feed(rowBytes);
  reader.finish();
  if (check.rows > 1) {
    sink({0, row, PackageProblemKind::splitRow, std::to_string(check.rows) + " rows"});
  }
  return problems;
}

}  // namespace tessaly
