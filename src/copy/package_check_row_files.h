#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "copy/package_check.h"
#include "copy/package_check_file.h"

namespace tessaly {

// One package row as the check holds it between reading its form and
// looking at the files it names: the problems found so far (its form), the
// picture column when its pictures are checked, and its description's
// local addresses (GBK, "file://" included).
struct RowFiles {
  int line = 0;
  int row = 0;
  std::vector<PackageProblem> problems;
  std::string pictures;
  std::vector<std::string> localAddresses;
  int pictureCount = 0;  // picture names in `pictures`, counted by the file check

  void add(PackageProblemKind kind, std::string detail) {
    problems.push_back({line, row, kind, std::move(detail)});
  }
  // The bytes the row holds on to, which bound how many rows wait together.
  std::size_t heldBytes() const;
};

// A path as the check's problems show it (UTF-8).
std::string shownPath(const std::filesystem::path& path);

// The local addresses of a description: each starts with "file://" and ends
// at its closing quote or the end of its tag; it may hold blanks (title
// folders do).
std::vector<std::string> localAddressesOf(std::string_view description);

// Looks at the files that rows name in one picture folder; const, so that
// several threads share it.
class RowFilesCheck {
 public:
  explicit RowFilesCheck(const FileFolder& pictureFolder);

  // Adds to each row the problems of the files it names, in the row's
  // order: its pictures, then its local addresses. The files of different
  // rows are looked at by two threads at once, each row's problems kept
  // with it, so the problems read the same as from one thread.
  void check(std::span<RowFiles> rows) const;

 private:
  void check(RowFiles& row) const;
  // "NAME:1:0:|;NAME:2:0:1627207:28320|;": each NAME is NAME.tbi in the
  // picture folder.
  void checkPictures(RowFiles& row) const;
  void checkPictureFile(RowFiles& row, const std::filesystem::path& name) const;
  // The address must name a regular file inside the picture folder: the
  // listing tool uploads whatever file it names. One written as a normal
  // path below the folder is inside it, and is looked up from the folder.
  void checkLocalFile(RowFiles& row, std::string_view address) const;

  const FileFolder& m_folder;
  // The folder's absolute, normal path without a separator at its end.
  const std::filesystem::path::string_type m_folderText;
};

}  // namespace tessaly
