#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tessaly {

// Exit codes of `tessaly-cli collect`.
inline constexpr int kCollectSucceeded = 0;
inline constexpr int kCollectFailed = 1;        // bad arguments, unreadable or unwritable list file
inline constexpr int kCollectNothingFound = 2;  // the address or its pages were not recognised

// tessaly-cli collect (--item | --list | --shop) ADDRESS [-o LIST.txt] [--append] [--home DIR]
//
// Runs address intake and the page readers without a window: the operation
// log goes to `out` as UTF-8 lines, progress (pages read of the total, items
// found) to `err`, and the collected rows into the list file (default
// "item_list.txt"; with --append the rows already in it are kept). Hosts come
// from --home DIR, else $TESSALY_HOME, else the program's folder. `args` are
// the words after "collect".
int runCollectCommand(const std::vector<std::string>& args,
                      const std::filesystem::path& programFile, std::ostream& out,
                      std::ostream& err);

}  // namespace tessaly
