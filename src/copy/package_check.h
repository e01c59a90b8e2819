#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/package_format.h"

namespace tessaly {

class FileFolder;
class RowFilesCheck;
struct PackageLayout;

// What can be wrong with a package file as the listing tool reads it.
enum class PackageProblemKind {
  unreadable,         // the file cannot be opened or read
  notRegularFile,     // the package is a folder, a link, a FIFO or a device
  unknownHeader,      // the header is neither layout's
  notGbk,             // a byte sequence that is no GBK character
  nulByte,            // a NUL byte, which strict readers refuse
  badQuoting,         // a quote inside an unquoted field, or text after a closing quote
  bareLineBreak,      // a CR or LF alone outside quotes
  truncatedRow,       // the file ends inside a quoted field or without a line end
  rowTooLong,         // longer than kLongestPackageRow
  columnCount,        // a row with another number of columns than the header's
  splitRow,           // one row of the run that reads back as several
  pictureOutside,     // a picture name that is no plain file name of the picture folder
  missingPicture,     // a picture the row names is not beside the package
  notRegularPicture,  // ... is a folder, a link, a FIFO or a device
  unreadablePicture,  // ... cannot be read
  emptyPicture,       // ... is there but empty
  notAPicture,        // ... is there but its bytes are no known picture type
  missingLocalFile,   // a local address in the description names no regular file
  localFileOutside,   // ... names a file outside the package's picture folder
};

struct PackageProblem {
  int line = 0;  // the file line where the row starts (1-based); 0 for the whole file
  int row = 0;   // the row's number in the package (1-based); 0 for the whole file
  PackageProblemKind kind = PackageProblemKind::unreadable;
  std::string detail;  // UTF-8: the path, the column counts, the byte offset
};

// The problem as `tessaly-cli check` says it (UTF-8), without its line.
std::string packageProblemText(const PackageProblem& problem);

// Whether rows with this problem would make the listing tool misread the
// rows after them, or the file as a whole.
bool breaksPackage(PackageProblemKind kind);

// A row longer than this is a problem; a reader never holds more of it.
inline constexpr std::size_t kLongestPackageRow = 16 * 1024 * 1024;

using PackageProblemSink = std::function<void(const PackageProblem&)>;

struct PackageCheck {
  std::optional<PackageFormat> format;  // none when the header was not recognised
  int rows = 0;
  int pictures = 0;  // picture files named by the rows
  std::size_t problems = 0;
};

// Reads a package the way the listing tool will: GBK throughout, the header
// of format 4 or 5, each row with the header's column count and sound CSV
// quoting, each picture of the picture column a regular file in
// `pictureFolder` (never a name leading out of it), non-empty and a picture
// by its bytes, and each local file address of the description naming a
// regular file inside `pictureFolder`. The file is read in pieces, each
// picture only as far as its type, so memory stays flat whatever the size,
// and a FIFO or device named anywhere is a problem, never a wait. Each
// problem goes to `sink` as it is found.
PackageCheck checkPackage(const std::filesystem::path& packageFile,
                          const std::filesystem::path& pictureFolder,
                          const PackageProblemSink& sink);
// The same with the package's own picture folder (packageFolder).
PackageCheck checkPackage(const std::filesystem::path& packageFile, const PackageProblemSink& sink);

// Checks the rows a run is about to add to a package in `format` whose
// pictures go into `pictureFolder`, one at a time: each row's form as above
// and its description's local addresses; its pictures are checked when the
// whole package is read back. The folder is held open from the start (the
// run makes it first), so each address costs one lookup under it; check()
// may be called from several threads at once.
class PackageRowCheck {
 public:
  PackageRowCheck(PackageFormat format, std::filesystem::path pictureFolder);
  ~PackageRowCheck();
  PackageRowCheck(const PackageRowCheck&) = delete;
  PackageRowCheck& operator=(const PackageRowCheck&) = delete;

  // The problems of one row (file bytes, ending in "\r\n"), numbered as row
  // `row`.
  std::vector<PackageProblem> check(std::string_view rowBytes, int row) const;

 private:
  const PackageLayout& m_layout;
  const std::unique_ptr<const FileFolder> m_folder;
  const std::unique_ptr<const RowFilesCheck> m_files;
};

}  // namespace tessaly
