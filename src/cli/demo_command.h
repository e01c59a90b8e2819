#pragma once

#include <atomic>
#include <filesystem>

#include "cli/cli_command.h"
#include "shared/package_format.h"

namespace tessaly {

class CliConsole;

// The options of `demo`, as typed.
struct DemoArgs {
  std::filesystem::path outFolder = "out";
  PackageFormat format = PackageFormat::assistant5;
};

// tessaly-cli demo [--out DIR] [--format 4|5]
//
// Starts the sandbox marketplace in this process with a fresh home folder
// DIR/demo/home, collects the items of its first shop into
// DIR/demo/shop1-items.txt, copies them (description pictures included) into
// DIR/demo/tessaly-demo.csv with its pictures in DIR/demo/tessaly-demo/, and
// writes the operation log to DIR/demo/operation-log.txt. An earlier demo's
// DIR/demo is replaced. Exit codes as for copy, except that the items the
// sandbox shop fails on purpose (a missing or an empty picture, to show the
// failure report) do not count: when only those failed, the summary says so
// and the demo exits 0.
int runDemoCommand(const DemoArgs& args, CliConsole& console, const std::atomic<bool>& interrupt);

// The row of `demo` in the command table.
CliCommand demoCommand();

}  // namespace tessaly
