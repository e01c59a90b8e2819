#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "cli/cli_command.h"
#include "cli/exit_codes.h"
#include "collect/collect_mode.h"

namespace tessaly {

class CliConsole;

// What `collect` is to read, and where it writes the list.
struct CollectArgs {
  CollectMode mode = CollectMode::none;
  std::string address;  // UTF-8
  std::filesystem::path listFile = "item_list.txt";
  bool append = false;
};

// Exit codes of `tessaly-cli collect`.
inline constexpr int kCollectSucceeded = kExitSucceeded;
inline constexpr int kCollectFailed = kExitUsage;  // refused options, unreadable or unwritable list
inline constexpr int kCollectNothingFound = kExitSomeFailed;  // nothing recognised at the address
inline constexpr int kCollectPagesMissed =
    kExitSomeFailed;  // result pages given up; the rest written
inline constexpr int kCollectInterrupted = kExitInterrupted;  // Ctrl-C; what was read is written
inline constexpr int kCollectUnreachable = kExitUnreachable;  // the address's host not reached

// tessaly-cli collect (--item | --list | --shop) ADDRESS [-o LIST.txt] [--append]
//
// Runs address intake and the page readers without a window and writes the
// collected rows into the list file, whole or not at all (with --append the
// rows already in it are kept). The list's folder is made and checked before
// the first page is read. Ctrl-C stops the readers and writes what they had
// read. Result pages that could not be read (after their retries) are named,
// and the command ends with kCollectPagesMissed, as it does when the
// address's own first page could not be read (an error status, a refused
// certificate), saying why. Hosts, and the authority https trusts, come
// from `home`.
int runCollectCommand(const CollectArgs& args, const std::filesystem::path& home,
                      CliConsole& console, const std::atomic<bool>& interrupt);

// The row of `collect` in the command table.
CliCommand collectCommand();

}  // namespace tessaly
