#pragma once

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "copy/copy_options.h"
#include "shared/item_list.h"

namespace tessaly {

// Exit codes of `tessaly-cli copy` (and `demo`).
inline constexpr int kCopySucceeded = 0;    // package written, every item copied
inline constexpr int kCopyUsageError = 1;   // bad arguments, unreadable list, no credential sets
inline constexpr int kCopySomeFailed = 2;   // package written, some items not copied
inline constexpr int kCopyNoPackage = 3;    // the package file could not be written
inline constexpr int kCopyInterrupted = 4;  // stopped by Ctrl-C; no package

// Everything one copy from the command line needs.
struct CopyJob {
  std::vector<ItemListRow> rows;
  CopyOptionValues options;                      // savePath included
  std::filesystem::path home;                    // options/hosts.ini, options/app3.xml
  std::filesystem::path logFile;                 // operation log as UTF-8; empty for none
  const std::atomic<bool>* interrupt = nullptr;  // set by Ctrl-C
};

// Loads hosts and credential sets from the job's home and runs one copy run
// with the item pipeline, printing log lines to `out` and progress to `err`.
int runCopyJob(const CopyJob& job, std::ostream& out, std::ostream& err);

// tessaly-cli copy LIST|ID|ADDRESS... -o PACKAGE.csv [--format 4|5]
//   [--percent P] [--decimals N] [--stock N] [--desc-pictures] [--taobao-only]
//   [--failure-mode 1|2|3] [--replace FROM=TO]... [--options options.ini]
//   [--home DIR] [--log FILE]
int runCopyCommand(const std::vector<std::string>& args, const std::filesystem::path& programFile,
                   std::ostream& out, std::ostream& err);

// The flag set by SIGINT while a copy runs.
std::atomic<bool>& copyInterruptFlag();

}  // namespace tessaly
