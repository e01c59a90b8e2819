#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/package_format.h"

namespace tessaly {

// What can be wrong with a package file as the listing tool reads it.
enum class PackageProblemKind {
  unreadable,        // the file cannot be opened
  unknownHeader,     // the header is neither layout's
  notGbk,            // a byte sequence that is no GBK character
  badQuoting,        // a quote inside an unquoted field, or text after a closing quote
  truncatedRow,      // the file ends inside a quoted field or without a line end
  columnCount,       // a row with another number of columns than the header's
  missingPicture,    // a picture the row names is not beside the package
  emptyPicture,      // ... is there but empty
  notAPicture,       // ... is there but its bytes are no known picture type
  missingLocalFile,  // a file:// address in the description names no file
};

struct PackageProblem {
  int line = 0;  // the file line where the row starts (1-based); 0 for the whole file
  PackageProblemKind kind = PackageProblemKind::unreadable;
  std::string detail;  // UTF-8: the path, the column counts, the byte offset
};

struct PackageCheck {
  std::optional<PackageFormat> format;  // none when the header was not recognised
  int rows = 0;
  int pictures = 0;  // picture files named by the rows
  std::vector<PackageProblem> problems;
};

// Reads a package the way the listing tool will: GBK throughout, the header
// of format 4 or 5, each row with the header's column count and sound CSV
// quoting, each picture of the picture column present in the package's
// picture folder (packageFolder), non-empty and a picture by its bytes, and
// each local file address of the description pointing at a file.
PackageCheck checkPackage(const std::filesystem::path& packageFile);

}  // namespace tessaly
