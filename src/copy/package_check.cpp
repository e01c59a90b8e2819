/*
 * Checks a package file, or a single row of one, against its layout. readPackage picks the layout
 * from the header and then streams the rest through a PackageRecordReader in fixed pieces. Each
 * record goes to RowForms, which notes the problems of its form and the files it names. Rows
 * collect in batches until RowFilesCheck looks at their files, and then their problems go to the
 * sink in row order. PackageRowCheck runs the same form and file checks on one row's bytes and
 * keeps its folder open across calls.
 */
#include "copy/package_check.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "copy/package_check_file.h"
#include "copy/package_check_reader.h"
#include "copy/package_check_row_files.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "copy/save_path.h"

namespace tessaly {

namespace {

constexpr std::size_t kReadPiece = 64 * 1024;
// Rows whose files are looked at together: enough to share out between
// threads, few enough (and few enough bytes) that memory stays flat.
constexpr std::size_t kBatchRows = 128;
constexpr std::size_t kBatchBytes = 1024 * 1024;

// Reads the form of the rows of one layout and gives each row, with the
// problems of its form and the files it names, to `take`.
class RowForms {
 public:
  using Take = std::function<void(RowFiles&&)>;

  RowForms(const PackageLayout& layout, bool keepPictures, Take take)
      : m_layout(layout), m_keepPictures(keepPictures), m_take(std::move(take)) {}

  int rows() const { return m_rows; }

  void check(const PackageRecord& record) {
    RowFiles row;
    row.line = record.line;
    row.row = ++m_rows;
    checkForm(record, row);
    m_take(std::move(row));
  }

 private:
  void checkForm(const PackageRecord& record, RowFiles& row) {
    if (record.truncated) row.add(PackageProblemKind::truncatedRow, "the file ends inside it");
    // A row over the length limit stops here, before any of its fields are looked at.
    if (record.tooLong) {
      return row.add(PackageProblemKind::rowTooLong,
                     "over " + std::to_string(kLongestPackageRow) + " bytes");
    }
    if (record.nonGbkAt) {
      row.add(PackageProblemKind::notGbk,
              "byte " + std::to_string(*record.nonGbkAt) + " of the file");
    }
    if (record.nulAt) {
      row.add(PackageProblemKind::nulByte,
              "byte " + std::to_string(*record.nulAt) + " of the file");
    }
    if (record.badQuoting) row.add(PackageProblemKind::badQuoting, {});
    if (record.bareLineBreak) row.add(PackageProblemKind::bareLineBreak, {});
    // A wrong column count ends the check before the picture and description columns are read, so
    // that row reports no file problems.
    if (record.fieldCount != m_layout.columns) {
      return row.add(PackageProblemKind::columnCount, std::to_string(record.fieldCount) +
                                                          " columns, the header has " +
                                                          std::to_string(m_layout.columns));
    }
    // The picture column is taken only when pictures are kept; the description's local addresses
    // are always taken.
    if (m_keepPictures) row.pictures = record.field(m_layout.pictureColumn);
    row.localAddresses = localAddressesOf(record.field(m_layout.descriptionColumn));
  }

  const PackageLayout& m_layout;
  const bool m_keepPictures;
  const Take m_take;
  int m_rows = 0;
};

// The fields a check looks into are the first ones a reader keeps.
std::size_t keptFields(const PackageLayout& layout) {
  // Columns count from 0, so the reader keeps one field more than the higher of the two column
  // indexes.
  return std::max(layout.pictureColumn, layout.descriptionColumn) + 1;
}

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
  // The first piece is at least as long as the longest header, so a whole header fits into the
  // first read for matching.
  std::string piece(std::max(kReadPiece, longestHeader()), '\0');
  std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
  const std::string_view start(piece.data(), got);
  const PackageLayout* layout = nullptr;
  // When more than one header matches, the last matching format in kPackageFormats wins.
  for (PackageFormat format : kPackageFormats) {
    if (start.starts_with(packageLayout(format).header)) layout = &packageLayout(format);
  }
  if (!layout) {
    ++check.problems;
    sink({1, 0, PackageProblemKind::unknownHeader, {}});
    return check;
  }
  check.format = layout->format;

  // Rows wait in batches for their files to be looked at, then are told in
  // their order.
  const FileFolder folder(pictureFolder, FolderLookup::heldOpen);
  const RowFilesCheck files(folder);
  std::vector<RowFiles> batch;
  std::size_t batchBytes = 0;
  // The batch's files are checked together, then its counts are added and its problems sent on, so
  // problems reach the sink in row order; the batch and its byte count are then emptied for the
  // next rows.
  const auto tell = [&] {
    files.check(batch);
    for (const RowFiles& row : batch) {
      check.pictures += row.pictureCount;
      check.problems += row.problems.size();
      for (const PackageProblem& problem : row.problems) sink(problem);
    }
    batch.clear();
    batchBytes = 0;
  };
  RowForms rows(*layout, true, [&](RowFiles&& row) {
    batchBytes += row.heldBytes();
    batch.push_back(std::move(row));
    // The batch is flushed at whichever limit comes first: 128 rows, or 1 MiB of held bytes.
    if (batch.size() == kBatchRows || batchBytes >= kBatchBytes) tell();
  });
  PackageRecordReader reader(keptFields(*layout), kLongestPackageRow,
                             [&rows](const PackageRecord& record) { rows.check(record); });
  const std::string& header = layout->header;
  reader.startAt(1 + static_cast<int>(std::count(header.begin(), header.end(), '\n')),
                 header.size());
  reader.feed(start.substr(header.size()));
  while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
    reader.feed(std::string_view(piece.data(), got));
  }
  // Finishing hands over a last row that has no ending, and the final tell checks whatever is left
  // in the batch.
  reader.finish();
  tell();
  check.rows = rows.rows();
  // A read error, found only after the loop, adds one problem without a position on top of
  // whatever the rows already gave.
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
  // The detail follows a colon only when there is one, as in "wrong column count: 7 columns, the
  // header has 9".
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
    // Only picture and local file problems leave the package usable; every other kind breaks it
    // through the default branch.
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
    sink({0, 0, PackageProblemKind::notRegularFile, shownPath(packageFile)});
  } else {
    // The reason follows the path in parentheses and is left out when it is empty.
    const std::string reason = package.reason.empty() ? "" : " (" + package.reason + ")";
    sink({0, 0, PackageProblemKind::unreadable, shownPath(packageFile) + reason});
  }
  return check;
}

PackageCheck checkPackage(const std::filesystem::path& packageFile,
                          const PackageProblemSink& sink) {
  // The picture folder is the one packageFolder derives from the package file's path.
  return checkPackage(packageFile, packageFolder(packageFile), sink);
}

PackageRowCheck::PackageRowCheck(PackageFormat format, std::filesystem::path pictureFolder)
    : m_layout(packageLayout(format)),
      m_folder(std::make_unique<FileFolder>(std::move(pictureFolder), FolderLookup::heldOpen)),
      m_files(std::make_unique<RowFilesCheck>(*m_folder)) {}

// Defined here, where both owned types are complete, because unique_ptr needs them complete to
// destroy them.
PackageRowCheck::~PackageRowCheck() = default;

std::vector<PackageProblem> PackageRowCheck::check(std::string_view rowBytes, int row) const {
  std::vector<RowFiles> read;
  // Pictures are not taken from a single row; only its form and the description's local addresses
  // are checked.
  RowForms rows(m_layout, false, [&read](RowFiles&& files) { read.push_back(std::move(files)); });
  PackageRecordReader reader(keptFields(m_layout), kLongestPackageRow,
                             [&rows](const PackageRecord& record) { rows.check(record); });
  reader.feed(rowBytes);
  reader.finish();
  m_files->check(read);

  std::vector<PackageProblem> problems;
  for (const RowFiles& files : read) {
    for (const PackageProblem& problem : files.problems) {
      problems.push_back(problem);
      // The reader was not started at a position, so the line is cleared and every problem carries
      // the row number passed in.
      problems.back().line = 0;
      problems.back().row = row;
    }
  }
  // Bytes that read back as more than one record, for instance through a CR LF outside quotes, get
  // a splitRow problem such as "2 rows" beside each record's own problems.
  if (read.size() > 1) {
    problems.push_back(
        {0, row, PackageProblemKind::splitRow, std::to_string(read.size()) + " rows"});
  }
  return problems;
}

}  // namespace tessaly
