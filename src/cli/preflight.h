#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "collect/list_file.h"

namespace tessaly {

// Checks made before a command sends its first request. Each answers ""
// when all is well, otherwise one line saying what is wrong.

// The folder exists or can be made, and a file can be created in it.
std::string writableFolderProblem(const std::filesystem::path& folder);

// The folder of `file` passes writableFolderProblem, `file` is not a folder,
// and a file that is there already can be replaced (it is not read-only).
std::string outputFileProblem(const std::filesystem::path& file);

// The home folder holds options/hosts.ini or options/app3.xml; the answer
// names both files it looked for.
std::string homeProblem(const std::filesystem::path& home);

// A list file given to a command: nothing when it refused no line,
// otherwise what is wrong, then the lines it refused by number and id (the
// first twenty), one text each. Such a file is not used at all, so no item
// of it goes missing unseen.
std::vector<std::string> refusedLinesProblem(const std::filesystem::path& listFile,
                                             const std::vector<RefusedListLine>& refused);

// The folders on the way to `folder` (itself included) that do not exist
// yet when the trail is made. A command that ends without its output calls
// removeEmpty(), so a refusal leaves no empty folder behind.
class FolderTrail {
 public:
  explicit FolderTrail(const std::filesystem::path& folder);
  // Removes the folders of the trail that are there now and empty, the
  // deepest first.
  void removeEmpty() const;

 private:
  std::vector<std::filesystem::path> m_missing;  // the deepest first
};

}  // namespace tessaly
