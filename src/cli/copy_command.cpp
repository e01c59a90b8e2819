#include "cli/copy_command.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <ostream>

#ifdef _WIN32
#include <io.h>
#define TESSALY_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define TESSALY_ISATTY(fd) isatty(fd)
#endif

#include "api/credential_list.h"
#include "cli/cli_command.h"
#include "cli/copy_terminal.h"
#include "collect/list_file.h"
#include "copy/copy_run.h"
#include "copy/item_pipeline.h"
#include "copy/options_from_settings.h"
#include "net/com_http_fetch.h"
#include "settings/host_config.h"
#include "settings/settings_file.h"
#include "shared/operation_log.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

constexpr const char* kUsage =
    "usage: tessaly-cli copy LIST.txt|ITEM-ID|ITEM-ADDRESS... -o PACKAGE.csv [--format 4|5]\n"
    "       [--percent P] [--decimals N] [--stock N] [--desc-pictures] [--taobao-only]\n"
    "       [--failure-mode 1|2|3] [--replace FROM=TO]... [--options options.ini]\n"
    "       [--home DIR] [--log FILE]\n";

// The item id of an address ("...?id=123&..."), or the word itself when it
// is all digits; "" otherwise.
std::string itemIdOf(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) return word;
  std::size_t at = word.find("?id=");
  if (at == std::string::npos) at = word.find("&id=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + 4;
  return word.substr(start, word.find('&', start) - start);
}

struct ParsedCopy {
  CopyJob job;
  bool ok = false;
};

ParsedCopy parseCopyArguments(const std::vector<std::string>& args,
                              const std::filesystem::path& programFile, std::ostream& err) {
  ParsedCopy parsed;
  CopyJob& job = parsed.job;
  std::vector<std::string> inputs;
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> settingsFile;
  std::optional<std::string> format, percent, decimals, stock, failureMode;
  std::vector<std::string> replacements;
  bool descPictures = false;
  bool taobaoOnly = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    auto value = [&](std::optional<std::string>& slot) {
      if (!hasValue) return false;
      slot = args[++i];
      return true;
    };
    bool known = true;
    if ((arg == "-o" || arg == "--out") && hasValue) {
      job.options.savePath = pathFromUtf8(args[++i]);
    } else if (arg == "--home" && hasValue) {
      home = pathFromUtf8(args[++i]);
    } else if (arg == "--options" && hasValue) {
      settingsFile = pathFromUtf8(args[++i]);
    } else if (arg == "--log" && hasValue) {
      job.logFile = pathFromUtf8(args[++i]);
    } else if (arg == "--replace" && hasValue) {
      replacements.push_back(args[++i]);
    } else if (arg == "--format") {
      known = value(format);
    } else if (arg == "--percent") {
      known = value(percent);
    } else if (arg == "--decimals") {
      known = value(decimals);
    } else if (arg == "--stock") {
      known = value(stock);
    } else if (arg == "--failure-mode") {
      known = value(failureMode);
    } else if (arg == "--desc-pictures") {
      descPictures = true;
    } else if (arg == "--taobao-only") {
      taobaoOnly = true;
    } else if (!arg.starts_with("-")) {
      inputs.push_back(arg);
    } else {
      known = false;
    }
    if (!known) {
      err << "copy: unknown or incomplete argument '" << arg << "'\n" << kUsage;
      return parsed;
    }
  }
  if (inputs.empty() || job.options.savePath.empty()) {
    err << kUsage;
    return parsed;
  }

  job.home = home ? *home : tessalyHome(programFile);
  if (settingsFile) {
    SettingsControls controls;
    SettingsNumbers numbers;
    loadSettings(*settingsFile, controls, numbers);
    applySettingsControls(controls, numbers, job.options);
  }
  if (format) {
    if (*format != "4" && *format != "5") {
      err << "copy: --format must be 4 or 5\n";
      return parsed;
    }
    job.options.packageFormat = *format == "4" ? 4 : 5;
  }
  if (percent) {
    job.options.priceAdjust = true;
    job.options.pricePercent = utf8ToGbk(*percent);
  }
  if (decimals) job.options.priceDecimals = utf8ToGbk(*decimals);
  if (stock) {
    job.options.uniformStock = true;
    job.options.stockValue = utf8ToGbk(*stock);
  }
  if (failureMode) {
    if (*failureMode != "1" && *failureMode != "2" && *failureMode != "3") {
      err << "copy: --failure-mode must be 1 (keep), 2 (delete) or 3 (retry, then delete)\n";
      return parsed;
    }
    job.options.pictureFailureMode = static_cast<PictureFailureMode>(std::stoi(*failureMode));
  }
  if (descPictures) job.options.downloadDescPictures = true;
  if (taobaoOnly) job.options.taobaoPicturesOnly = true;
  if (replacements.size() > job.options.replacements.size()) {
    err << "copy: at most three --replace pairs\n";
    return parsed;
  }
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    const std::size_t equals = replacements[i].find('=');
    if (equals == std::string::npos || equals == 0) {
      err << "copy: --replace takes FROM=TO\n";
      return parsed;
    }
    job.options.replacements[i] = {utf8ToGbk(replacements[i].substr(0, equals)),
                                   utf8ToGbk(replacements[i].substr(equals + 1))};
  }
  const MemoryCopyOptions check(job.options);
  if (const std::string problem = copyOptionProblem(check); !problem.empty()) {
    err << "copy: " << gbkToUtf8(problem) << '\n';
    return parsed;
  }

  for (const std::string& input : inputs) {
    std::error_code error;
    if (const auto file = pathFromUtf8(input); std::filesystem::is_regular_file(file, error)) {
      ListFileResult list = importListFile(file);
      if (!list.ok) {
        err << "copy: " << input << ": " << gbkToUtf8(list.error) << '\n';
        return parsed;
      }
      job.rows.insert(job.rows.end(), list.rows.begin(), list.rows.end());
      continue;
    }
    const std::string id = itemIdOf(input);
    if (id.empty()) {
      err << "copy: '" << input << "' is neither a list file, an item id nor an item address\n";
      return parsed;
    }
    job.rows.push_back({"", "", utf8ToGbk(input), id});
  }
  parsed.ok = true;
  return parsed;
}

void onInterrupt(int) { copyInterruptFlag().store(true); }

}  // namespace

std::atomic<bool>& copyInterruptFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

int runCopyJob(const CopyJob& job, std::ostream& out, std::ostream& err) {
  const HostConfig hosts = loadHostConfig(job.home);
  const CredentialList credentials = loadCredentialSets(
      job.home, hosts.maker, [](const std::string& address) { return comHttpFetch(address); });
  if (credentials.empty()) {
    err << gbkToUtf8(kCredentialLoadFailedText) << '\n';
    return kCopyUsageError;
  }

  ItemList list;
  list.replaceAll(job.rows);
  MemoryCopyOptions options(job.options);
  OperationLog log;
  CopyTerminal terminal(out, err, &err == &std::cerr && TESSALY_ISATTY(2));
  std::ofstream logFile;
  if (!job.logFile.empty()) {
    logFile.open(job.logFile, std::ios::binary | std::ios::trunc);
    if (!logFile) {
      err << "copy: cannot write the log file " << utf8FromPath(job.logFile) << '\n';
      return kCopyUsageError;
    }
  }
  std::mutex logFileMutex;
  log.subscribe([&](const std::string& line) {
    terminal.logLine(line);
    if (logFile.is_open()) {
      std::lock_guard lock(logFileMutex);
      logFile << gbkToUtf8(line) << std::flush;
    }
  });

  auto pipeline =
      std::make_shared<ItemPipeline>(credentials, PipelineHosts{hosts.gateway, hosts.mall}, options,
                                     systemClock(), networkAccess());
  CopyRun run(list, log, options, terminal);
  switch (run.start(pipeline)) {
    case StartResult::emptyList:
      err << "copy: the list holds no items; nothing to do\n";
      return kCopyUsageError;
    case StartResult::noSavePath:
    case StartResult::alreadyRunning:
      return kCopyUsageError;
    case StartResult::started:
      break;
  }
  while (!run.waitUntilIdle(std::chrono::milliseconds(100))) {
    if (job.interrupt && job.interrupt->load()) {
      run.stop();
      err << "\ncopy: stopped by Ctrl-C like the stop button; no package was written\n";
      return kCopyInterrupted;
    }
  }
  const std::optional<CompletionTotals> totals = terminal.completion();
  if (!totals || !totals->packageWritten) return kCopyNoPackage;
  return totals->failureCount == 0 ? kCopySucceeded : kCopySomeFailed;
}

int runCopyCommand(const std::vector<std::string>& args, const std::filesystem::path& programFile,
                   std::ostream& out, std::ostream& err) {
  ParsedCopy parsed = parseCopyArguments(args, programFile, err);
  if (!parsed.ok) return kCopyUsageError;
  copyInterruptFlag().store(false);
  parsed.job.interrupt = &copyInterruptFlag();
  auto previous = std::signal(SIGINT, onInterrupt);
  const int code = runCopyJob(parsed.job, out, err);
  std::signal(SIGINT, previous);
  return code;
}

}  // namespace tessaly
