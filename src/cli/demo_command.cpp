#include "cli/demo_command.h"

#include "cli/cli_console.h"
#include "cli/collect_command.h"
#include "cli/copy_command.h"
#include "collect/list_file.h"
#include "copy/copy_options.h"
#include "sandbox/sandbox_server.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

int runDemoCommand(const DemoArgs& args, CliConsole& console, const std::atomic<bool>& interrupt) {
  std::error_code error;
  const std::filesystem::path demoFolder =
      std::filesystem::absolute(args.outFolder, error) / "demo";
  const std::filesystem::path home = demoFolder / "home";
  const std::filesystem::path packageFile = demoFolder / "tessaly-demo.csv";
  // The demo's own results of an earlier run are replaced.
  std::filesystem::remove_all(demoFolder, error);
  std::filesystem::create_directories(home, error);
  if (error) {
    console.error("demo: cannot create " + utf8FromPath(home) + ": " + error.message());
    return kCopyUsageError;
  }

  SandboxServer server;
  if (!server.start()) {
    console.error("demo: the sandbox did not start: " + server.errorText());
    return kCopyUsageError;
  }
  if (!server.writeHome(home)) {
    console.error("demo: cannot write the sandbox's hosts file into " + utf8FromPath(home));
    return kCopyUsageError;
  }
  const std::filesystem::path logFile = demoFolder / "operation-log.txt";
  std::string logProblem;
  const bool ownLog = !console.logsToFile() && console.openLogFile(logFile, logProblem);
  console.note("demo: sandbox marketplace on 127.0.0.1:" + std::to_string(server.port()));

  CollectArgs collect;
  collect.mode = CollectMode::Shop;
  collect.address = "http://" + server.hostName("shop1") + "/index.htm";
  collect.listFile = demoFolder / "shop1-items.txt";
  console.note("demo: collecting " + collect.address);
  const int collected = runCollectCommand(collect, home, console, interrupt);
  if (collected != kCollectSucceeded) {
    console.error("demo: collecting the sandbox shop failed (code " + std::to_string(collected) +
                  ")");
    return collected == kCollectInterrupted ? kCopyInterrupted : kCopyUsageError;
  }

  CopyArgs copy;
  copy.inputs = {utf8FromPath(collect.listFile)};
  copy.out = packageFile;
  copy.format = args.format;
  copy.descPictures = true;
  copy.failureMode = static_cast<int>(PictureFailureMode::retryThenRemove);
  const int code = runCopyCommand(copy, home, console, interrupt);
  server.stop();
  if (code == kCopySucceeded || code == kCopySomeFailed) {
    console.result("item list: " + utf8FromPath(collect.listFile));
    if (ownLog) console.result("log:       " + utf8FromPath(logFile));
  }
  return code;
}

}  // namespace tessaly
