#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/exit_codes.h"
#include "copy/copy_options.h"
#include "copy/copy_run.h"
#include "copy/retry_in_place.h"
#include "shared/item_list.h"
#include "shared/package_format.h"

namespace tessaly {

class CliConsole;

// Exit codes of `tessaly-cli copy` (and `demo`).
inline constexpr int kCopySucceeded = kExitSucceeded;      // every item copied
inline constexpr int kCopyUsageError = kExitUsage;         // refused before any request (an
                                                           // unfinished run of the package too)
inline constexpr int kCopySomeFailed = kExitSomeFailed;    // package written, some items not
inline constexpr int kCopyNoPackage = kExitNoPackage;      // the package could not be written
inline constexpr int kCopyInterrupted = kExitInterrupted;  // Ctrl-C; no package
inline constexpr int kCopyUnreachable = kExitUnreachable;  // the gateway or maker not reached

// The options of `copy`, as typed.
struct CopyArgs {
  std::vector<std::string> inputs;  // list files, item ids, item addresses
  std::filesystem::path out;
  std::optional<PackageFormat> format;
  std::optional<std::string> percent;
  std::optional<std::string> decimals;
  std::optional<std::string> stock;
  std::optional<int> failureMode;
  std::vector<std::string> replacements;  // FROM=TO
  bool descPictures = false;
  bool taobaoOnly = false;
  std::optional<std::filesystem::path> optionsFile;
  int workers = 5;
  bool resume = false;                               // continue the unfinished run of the package
  bool restart = false;                              // discard it and copy every item
  std::optional<std::filesystem::path> retryFailed;  // the package whose failed items to copy again
};

// Everything one copy needs, checked and ready.
struct CopyJob {
  std::vector<ItemListRow> rows;
  CopyOptionValues options;                      // savePath included
  std::filesystem::path home;                    // options/hosts.ini, options/app3.xml
  const std::atomic<bool>* interrupt = nullptr;  // set by Ctrl-C
  int workers = CopyRun::kWorkerCount;
  // Seconds since 1970 that picture names are made from instead of the
  // time of day (SOURCE_DATE_EPOCH), so one list gives one package.
  std::optional<std::int64_t> pinnedMoment;
  // Whether the run continues the unfinished run of its package.
  JournalStart journal = JournalStart::fresh;
  // Set for --retry-failed: the package's kept rows and failed items.
  std::optional<RetryPlan> retry;
};

// Turns the typed options into a job, checking everything that can be
// checked before the first request: the home folder's files, the options
// file, the values, the package and picture folders, the inputs and
// SOURCE_DATE_EPOCH where it is set, and the journal of an unfinished run of
// the package: the run continues it with --resume (when it is the same
// run), replaces it with --restart, and is refused without either. Says
// what is wrong on the console and gives nothing when something is.
std::optional<CopyJob> prepareCopyJob(const CopyArgs& args, const std::filesystem::path& home,
                                      CliConsole& console);

// Loads hosts and credential sets from the job's home, runs one copy run
// with the item pipeline and prints the summary: copied, failed (each by id
// with its reason), the package and its picture folder. The run's totals go
// to `finished`, when given, if the run came to its end.
int runCopyJob(const CopyJob& job, CliConsole& console,
               std::optional<CompletionTotals>* finished = nullptr);

// tessaly-cli copy: prepareCopyJob, then runCopyJob.
int runCopyCommand(const CopyArgs& args, const std::filesystem::path& home, CliConsole& console,
                   const std::atomic<bool>& interrupt,
                   std::optional<CompletionTotals>* finished = nullptr);

// The row of `copy` in the command table.
CliCommand copyCommand();

}  // namespace tessaly
