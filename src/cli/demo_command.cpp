#include "cli/demo_command.h"

#include <ostream>
#include <sstream>

#include "cli/collect_command.h"
#include "cli/copy_command.h"
#include "collect/list_file.h"
#include "copy/package_paths.h"
#include "sandbox/sandbox_server.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

int runDemoCommand(const std::vector<std::string>& args, const std::filesystem::path& programFile,
                   std::ostream& out, std::ostream& err) {
  std::filesystem::path outFolder = "out";
  int format = 5;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--out" && hasValue) {
      outFolder = pathFromUtf8(args[++i]);
    } else if (args[i] == "--format" && hasValue && (args[i + 1] == "4" || args[i + 1] == "5")) {
      format = args[++i] == "4" ? 4 : 5;
    } else {
      err << "usage: tessaly-cli demo [--out DIR] [--format 4|5]\n";
      return kCopyUsageError;
    }
  }

  std::error_code error;
  const std::filesystem::path demoFolder = std::filesystem::absolute(outFolder, error) / "demo";
  const std::filesystem::path home = demoFolder / "home";
  const std::filesystem::path listFile = demoFolder / "shop1-items.txt";
  const std::filesystem::path packageFile = demoFolder / "tessaly-demo.csv";
  // The demo's own results of an earlier run are replaced.
  std::filesystem::remove_all(demoFolder, error);
  std::filesystem::create_directories(home, error);
  if (error) {
    err << "demo: cannot create " << utf8FromPath(home) << ": " << error.message() << '\n';
    return kCopyUsageError;
  }

  SandboxServer server;
  if (!server.start()) {
    err << "demo: the sandbox did not start: " << server.errorText() << '\n';
    return kCopyUsageError;
  }
  if (!server.writeHome(home)) {
    err << "demo: cannot write the sandbox's hosts file into " << utf8FromPath(home) << '\n';
    return kCopyUsageError;
  }
  err << "demo: sandbox marketplace on 127.0.0.1:" << server.port() << "\n";

  const std::string shop = "http://" + server.hostName("shop1") + "/index.htm";
  err << "demo: collecting " << shop << "\n";
  const int collected = runCollectCommand(
      {"--shop", shop, "-o", utf8FromPath(listFile), "--home", utf8FromPath(home)}, programFile,
      out, err);
  if (collected != kCollectSucceeded) {
    err << "demo: collecting the sandbox shop failed (code " << collected << ")\n";
    return kCopyUsageError;
  }

  CopyJob job;
  ListFileResult list = importListFile(listFile);
  if (!list.ok) {
    err << "demo: " << gbkToUtf8(list.error) << '\n';
    return kCopyUsageError;
  }
  job.rows = std::move(list.rows);
  job.home = home;
  job.options.savePath = packageFile;
  job.options.packageFormat = format;
  job.options.downloadDescPictures = true;
  job.options.pictureFailureMode = PictureFailureMode::retryThenRemove;
  job.logFile = demoFolder / "operation-log.txt";
  job.interrupt = &copyInterruptFlag();
  err << "demo: copying " << job.rows.size() << " items\n";
  const int code = runCopyJob(job, out, err);
  server.stop();
  if (code == kCopySucceeded || code == kCopySomeFailed) {
    out << "demo package: " << utf8FromPath(packageFile) << "\n"
        << "pictures:     " << utf8FromPath(demoFolder / "tessaly-demo") << "\n"
        << "item list:    " << utf8FromPath(listFile) << "\n"
        << "log:          " << utf8FromPath(job.logFile) << "\n";
  }
  return code;
}

}  // namespace tessaly
