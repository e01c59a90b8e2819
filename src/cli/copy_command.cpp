/*
 * Turns the parsed options of `copy` into a CopyJob and runs it. prepareCopyJob checks the home
 * folder, the worker count, SOURCE_DATE_EPOCH, the typed options, the package path, the inputs or
 * the retried package, and any journal, in that order; the first problem ends preparation.
 * runCopyJob loads the startup credentials and hosts, starts a CopyRun over an ItemPipeline, and
 * polls it until it is idle or Ctrl-C is pressed. It then prints a summary and maps the outcome to
 * an exit code. runCopyCommand joins the two and removes folders it left empty when the run did
 * not succeed.
 */
#include "cli/copy_command.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>

#include "api/startup_loader.h"
#include "cli/cli_console.h"
#include "cli/cli_options.h"
#include "cli/copy_terminal.h"
#include "cli/english_words.h"
#include "cli/interrupt.h"
#include "cli/preflight.h"
#include "cli/unreachable.h"
#include "collect/list_file.h"
#include "copy/copy_run.h"
#include "copy/failure_report.h"
#include "copy/item_pipeline.h"
#include "copy/number_rule.h"
#include "copy/options_from_settings.h"
#include "copy/run_journal.h"
#include "copy/run_scope_marker.h"
#include "copy/save_path.h"
#include "net/network_policy.h"
#include "settings/host_config.h"
#include "settings/settings_file.h"
#include "shared/operation_log.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// The item id of an address ("...?id=123&..." or "...#"), or the word
// itself when it is all digits; "" otherwise. The id is not checked here.
std::string itemIdOf(const std::string& word) {
  // A word isItemId accepts is returned whole, so a plain id needs no address around it.
  if (isItemId(word)) return word;
  // "?id=" is looked for before "&id=", so an address holding both takes the first parameter's
  // value.
  std::size_t at = word.find("?id=");
  if (at == std::string::npos) at = word.find("&id=");
  if (at == std::string::npos) return {};
  const std::size_t start = at + 4;
  return word.substr(start, word.find_first_of("&#", start) - start);
}

// The typed option values over the defaults (or over --options FILE).
std::string applyOptions(const CopyArgs& args, CopyOptionValues& options) {
  // The options file is applied first, so every option typed on the command line overrides its
  // value.
  if (args.optionsFile) {
    if (!std::filesystem::is_regular_file(*args.optionsFile)) {
      return "the options file '" + utf8FromPath(*args.optionsFile) + "' does not exist";
    }
    SettingsControls controls;
    SettingsNumbers numbers;
    loadSettings(*args.optionsFile, controls, numbers);
    applySettingsControls(controls, numbers, options);
  }
  if (args.format) options.packageFormat = *args.format;
  if (args.percent) {
    options.priceAdjust = true;
    options.pricePercent = utf8ToGbk(*args.percent);
  }
  if (args.decimals) options.priceDecimals = utf8ToGbk(*args.decimals);
  if (args.stock) {
    options.uniformStock = true;
    options.stockValue = utf8ToGbk(*args.stock);
  }
  if (args.failureMode) {
    options.pictureFailureMode = static_cast<PictureFailureMode>(*args.failureMode);
  }
  if (args.descPictures) options.downloadDescPictures = true;
  if (args.taobaoOnly) options.taobaoPicturesOnly = true;
  // The limit is the fixed size of options.replacements; extra pairs are refused rather than
  // dropped.
  if (args.replacements.size() > options.replacements.size())
    return "at most three --replace pairs";
  for (std::size_t i = 0; i < args.replacements.size(); ++i) {
    const std::string& pair = args.replacements[i];
    const std::size_t equals = pair.find('=');
    // The split is at the first '=', so "a=b=c" replaces "a" by "b=c". An empty FROM is refused,
    // but an empty TO ("a=") is allowed.
    if (equals == std::string::npos || equals == 0) return "--replace takes FROM=TO";
    options.replacements[i] = {utf8ToGbk(pair.substr(0, equals)),
                               utf8ToGbk(pair.substr(equals + 1))};
  }
  // The whole set is checked only after every value is in place, because its rules can relate
  // values to each other. The failure detail is GBK and is converted back for the console.
  const Result<void> checked = checkCopyOptions(MemoryCopyOptions(options));
  return checked ? std::string() : gbkToUtf8(checked.failure().detail);
}

// The rows of the inputs; what is wrong with them otherwise, one text a line.
std::vector<std::string> readInputs(const std::vector<std::string>& inputs,
                                    std::vector<ItemListRow>& rows) {
  // Each input is tried as an existing file before being read as an id or an address, so a file
  // named "123" is read as a list. The first bad input ends the loop; rows gathered so far stay in
  // `rows`.
  for (const std::string& input : inputs) {
    const std::filesystem::path file = pathFromUtf8(input);
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
      const Result<ListFileRows> list = importListFile(file);
      if (!list) return {input + ": " + gbkToUtf8(list.failure().detail)};
      // A list with any refused line is refused whole, with the lines named by
      // refusedLinesProblem.
      if (!list->refused.empty()) return refusedLinesProblem(input, list->refused);
      rows.insert(rows.end(), list->rows.begin(), list->rows.end());
      continue;
    }
    const std::string id = itemIdOf(input);
    // A word that is no address and no id was meant as a list file.
    if (id.empty() && input.find("://") == std::string::npos)
      return {"'" + input + "': no such list file (nor an item id or item address)"};
    if (id.empty()) return {"'" + input + "' is an address without an item id (?id=...)"};
    if (!isItemId(id)) return {"the item id '" + id + "' in '" + input + "' is not all digits"};
    // The input is kept as typed, in GBK, next to its extracted id; the first two fields stay
    // empty.
    rows.push_back({"", "", utf8ToGbk(input), id});
  }
  // Also reached when every list file given was empty.
  if (rows.empty()) return {"the inputs hold no items; nothing to do"};
  return {};
}

// SOURCE_DATE_EPOCH, as reproducible builds use it: whole seconds since
// 1970, up to the last second of the year 9999.
std::string readPinnedMoment(std::optional<std::int64_t>& moment) {
  // Unset is not an error: pinnedMoment stays empty and the run uses the system clock.
  constexpr std::int64_t kLastSecondOf9999 = 253402300799;
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr) return {};
  const std::string_view digits(text);
  std::int64_t seconds = 0;
  // from_chars for a signed type accepts a leading '-', hence the explicit check. The end check
  // refuses trailing text: "1700000000" passes, "-1" and "12s" are refused, and so is a set but
  // empty variable. A value too large for int64 is refused through its error code.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  if (digits.empty() || digits.front() == '-' || error != std::errc() ||
      end != digits.data() + digits.size() || seconds > kLastSecondOf9999) {
    return "SOURCE_DATE_EPOCH must be whole seconds since 1970, not '" + std::string(digits) + "'";
  }
  // The moment is set only when the whole text is valid.
  moment = seconds;
  return {};
}

// The rows of --retry-failed's package: its kept items, then its failed
// ones; the package's format becomes the run's.
std::string readRetryRows(const CopyArgs& args, CopyJob& job) {
  std::string problem;
  // savePath was already derived from --retry-failed, so the plan is read from the package being
  // retried.
  job.retry = readRetryPlan(job.options.savePath, problem);
  if (!job.retry) return problem;
  // A --format that differs from the package's format is refused rather than converting the
  // package; a matching one is accepted.
  if (args.format && *args.format != job.retry->format) {
    return "the package is a format " + std::string(packageFormatText(job.retry->format)) +
           " package, not format " + std::string(packageFormatText(*args.format));
  }
  job.options.packageFormat = job.retry->format;
  // The typed inputs are never read in this mode: the plan's rows become the whole job.
  job.rows = job.retry->rows;
  return {};
}

// Refuses a run that would overwrite the journal of an unfinished run of its
// package unasked, or continue one that is not its own; sets how the run
// starts otherwise. The journal of a run still writing the package is that
// run's: the run's start refuses the package as in use, naming the run.
std::string journalProblem(const CopyArgs& args, CopyJob& job) {
  job.journal = JournalStart::fresh;
  // A package in use is left for run.start to refuse, so no journal is read or judged here.
  if (packageInUse(job.options.savePath)) return {};
  std::string unreadable;  // a journal cut off as its run began is replaced
  const std::optional<JournalContents> prior =
      readJournal(journalPath(job.options.savePath), unreadable);
  // Without a readable journal, or with --restart, the run starts fresh and its journal replaces
  // the old one.
  if (!prior || args.restart) return {};
  const auto count = [](std::size_t n) { return groupedNumber(static_cast<long long>(n)); };
  if (!args.resume) {
    return "an unfinished run of this package exists: " + count(prior->items.size()) + " of " +
           count(prior->definition.itemIds.size()) +
           " items; --resume continues it, --restart starts over";
  }
  // Repeated ids are dropped from a copy, leaving job.rows as given, before this run's definition
  // is compared with the journal's.
  std::vector<ItemListRow> rows = job.rows;
  dropRepeatedIds(rows);
  const RunMismatch mismatch =
      definitionMismatch(prior->definition, runDefinition(rows, MemoryCopyOptions(job.options)));
  if (mismatch) {
    return "the unfinished run of this package cannot be continued: " +
           englishMismatchText(mismatch) + "; --restart starts over";
  }
  // Resuming is chosen only here: with --resume and a definition that matches.
  job.journal = JournalStart::resume;
  return {};
}

// Prints the counts, each failed item's lines, where the package and pictures went, and where the
// failure report lies.
void printSummary(const CompletionTotals& totals, CliConsole& console) {
  std::string counts = "copied " + std::to_string(totals.successCount) + " of " +
                       countOf(totals.totalRows, "item") + ", " +
                       std::to_string(totals.failureCount) + " failed";
  if (totals.repeatsSkipped > 0) {
    counts += ", " + std::to_string(totals.repeatsSkipped) + " repeated in the list and skipped";
  }
  console.result(counts);
  // The lines of the failure report's log, by id; the items a gateway
  // that went away left untried in one line.
  int untried = 0;
  // hostDown failures are only counted, not listed per item, so a lost gateway adds one line
  // rather than one per item.
  for (const FailedItem& item : totals.failedItems) {
    for (const Failure& failure : item.failures) {
      if (failure.kind == FailureKind::hostDown) {
        ++untried;
      } else {
        console.result(failedItemLine(item.row.id, failure));
      }
    }
  }
  if (untried > 0) {
    console.result("  not tried, as the gateway could not be reached: " + countOf(untried, "item"));
  }
  const std::string package = gbkToUtf8(gbkFromPath(totals.packagePath));
  if (totals.packageWritten) {
    console.result("package:  " + package);
    console.result("pictures: " + gbkToUtf8(gbkFromPath(packageFolder(totals.packagePath))));
  } else {
    // With no item copied the reason is given as that; otherwise it is the write error the run
    // recorded.
    const std::string reason =
        totals.successCount == 0 ? "no item was read" : gbkToUtf8(totals.writeError);
    console.error("package not written: " + package + " (" + reason + ")");
  }
  // The failure report's paths are printed only when the run set a failed-list path.
  if (!totals.failedListPath.empty()) {
    console.result("failed items, to run again: " + gbkToUtf8(gbkFromPath(totals.failedListPath)));
    console.result("what failed and why:        " + gbkToUtf8(gbkFromPath(totals.failedLogPath)));
  }
}

}  // namespace

// The check order matters: the worker message replaces a home problem, and the journal is judged
// only once the rows are known, since the run definition is built from them.
std::optional<CopyJob> prepareCopyJob(const CopyArgs& args, const std::filesystem::path& home,
                                      CliConsole& console) {
  CopyJob job;
  job.home = home;
  job.options.savePath = packageFileFor(args.retryFailed ? *args.retryFailed : args.out);
  job.workers = args.workers;
  std::string problem = homeProblem(home);
  if (args.workers < 1 || args.workers > CopyRun::kMostWorkers) {
    problem = "--workers takes 1 to " + std::to_string(CopyRun::kMostWorkers);
  }
  if (problem.empty()) problem = readPinnedMoment(job.pinnedMoment);
  if (problem.empty()) problem = applyOptions(args, job.options);
  // The package path is checked before any list is read, so an unwritable target fails before
  // inputs are parsed.
  if (problem.empty()) problem = outputFileProblem(job.options.savePath);
  std::vector<std::string> problems;
  if (problem.empty() && args.retryFailed) problem = readRetryRows(args, job);
  if (problem.empty() && !args.retryFailed) problems = readInputs(args.inputs, job.rows);
  if (problem.empty() && problems.empty()) problem = journalProblem(args, job);
  // One problem from any step replaces the per-input lines, so the console shows only that line.
  if (!problem.empty()) problems = {problem};
  if (!problems.empty()) {
    for (const std::string& line : problems) console.error("copy: " + line);
    return std::nullopt;
  }
  return job;
}

int runCopyJob(const CopyJob& job, CliConsole& console, std::optional<CompletionTotals>* finished) {
  // Jobs without an interrupt flag watch this one, which is never set.
  static const std::atomic<bool> kNeverInterrupted{false};
  const std::atomic<bool>& interrupt = job.interrupt ? *job.interrupt : kNeverInterrupted;
  // The watcher lives until the end of the statement, so for the whole load.
  const StartupConfig startup = loadStartup(job.home, InterruptStop(interrupt).token());
  // A failed load while the flag is set is reported as a stop, not as a startup failure.
  if (!startup.ok() && interrupt.load()) {
    console.error("copy: stopped by Ctrl-C while the credential sets were loading");
    return kCopyInterrupted;
  }
  if (!startup.ok()) return reportStartupFailure("copy", startup, console);
  const HostConfig& hosts = startup.hosts;

  ItemList list;
  list.replaceAll(job.rows);
  MemoryCopyOptions options(job.options);
  // With SOURCE_DATE_EPOCH set, the pipeline sees that fixed moment instead of the system time.
  const std::optional<PinnedClock> pinnedClock =
      job.pinnedMoment ? std::make_optional<PinnedClock>(*job.pinnedMoment) : std::nullopt;
  const Clock& clock = pinnedClock ? static_cast<const Clock&>(*pinnedClock) : systemClock();
  OperationLog log;
  log.subscribe([&](const std::string& line) { console.logLine(line); });
  CopyTerminal terminal(console);
  auto pipeline =
      std::make_shared<ItemPipeline>(startup.credentials, PipelineHosts{hosts.gateway, hosts.mall},
                                     options, clock, networkAccess());
  CopyRun run(list, log, options, terminal, job.workers);
  JournalStart journal = job.journal;
  // A fresh retry first writes a journal from the retry plan and then starts the run as resuming
  // from it.
  if (job.retry && journal == JournalStart::fresh) {
    std::string problem;
    if (!writeRetryJournal(*job.retry, job.options.savePath, options, problem)) {
      console.error("copy: the journal of the retry cannot be written: " + problem);
      return kCopyNoPackage;
    }
    journal = JournalStart::resume;
  }
  // The note tests job.journal, not the local copy, so a retry's own journal is not announced as
  // an unfinished run being continued.
  console.note("copy: " + countOf(static_cast<long long>(job.rows.size()), "item") + " into " +
               gbkToUtf8(gbkFromPath(job.options.savePath)) +
               (job.retry
                    ? ", the " +
                          countOf(static_cast<long long>(job.retry->failedCount), "failed one") +
                          " again"
                    : std::string()) +
               (job.journal == JournalStart::resume ? ", continuing its unfinished run" : ""));
  // A refused start (for example a package in use) ends with the usage code.
  if (run.start(pipeline, std::nullopt, journal) != StartResult::started) return kCopyUsageError;
  // The run is polled every 100 ms, so Ctrl-C is noticed within about that time.
  while (!run.waitUntilIdle(std::chrono::milliseconds(100))) {
    if (interrupt.load()) {
      run.stop();
      // The progress line is ended first so the error text does not run into it.
      console.endProgress();
      console.error("copy: stopped by Ctrl-C like the stop button; no package was written");
      // The --resume hint is printed only when the stopped run left its journal on disk.
      if (std::filesystem::exists(journalPath(job.options.savePath)))
        console.error("copy: the finished items are kept; --resume continues the run");
      return kCopyInterrupted;
    }
  }
  console.endProgress();
  // No completion totals means the run produced no outcome to report, so no package is assumed.
  const std::optional<CompletionTotals> totals = terminal.completion();
  if (!totals) return kCopyNoPackage;
  // Totals reach the caller before the summary and exit-code checks below.
  if (finished) *finished = totals;
  printSummary(*totals, console);
  // A run ended early by consecutive connection failures takes precedence over every other
  // outcome.
  if (!totals->unreachableHost.empty()) {
    console.error("copy: cannot reach " + gbkToUtf8(totals->unreachableHost) + ": " +
                  std::to_string(kConnectFailuresEndingRun) +
                  " items in a row could not connect, so the run ended early; the items not "
                  "copied are listed in " +
                  gbkToUtf8(gbkFromPath(failureReportPaths(totals->packagePath).list)));
    return kCopyUnreachable;
  }
  // An unreachable gateway explains a run with nothing read best.
  if (totals->successCount == 0 && totals->failureCount > 0 &&
      reportUnreachable("copy", hosts.gateway, console)) {
    return kCopyUnreachable;
  }
  // The remaining order: no package written, then no failures (success), then some failures.
  if (!totals->packageWritten) return kCopyNoPackage;
  if (totals->failureCount == 0) return kCopySucceeded;
  return kCopySomeFailed;
}

int runCopyCommand(const CopyArgs& args, const std::filesystem::path& home, CliConsole& console,
                   const std::atomic<bool>& interrupt, std::optional<CompletionTotals>* finished) {
  // The package's folder and its picture folder, as far as the run makes them.
  const FolderTrail trail(
      packageFolder(packageFileFor(args.retryFailed ? *args.retryFailed : args.out)));
  std::optional<CopyJob> job = prepareCopyJob(args, home, console);
  int code = kCopyUsageError;
  if (job) {
    // The job holds the caller's flag by pointer; the flag lives for this whole call.
    job->interrupt = &interrupt;
    code = runCopyJob(*job, console, finished);
  }
  // Folders are cleaned only when no package came of the run, and only those left empty.
  if (code != kCopySucceeded && code != kCopySomeFailed) trail.removeEmpty();
  return code;
}

namespace {

void declareCopy(CLI::App& copy, CopyArgs& args) {
  CLI::Option* inputs =
      copy.add_option("inputs", args.inputs, "list files, item ids or item addresses")
          ->type_name("LIST.txt|ID|URL");
  CLI::Option* out =
      addPathOption(copy, "-o,--out", args.out,
                    "the package to write; \".csv\" is added to a name without any \".\", "
                    "pictures go into the folder named after it")
          ->type_name("PACKAGE.csv");
  // --retry-failed reads its inputs and target from the package, so it cannot be combined with
  // inputs or --out.
  addPathOption(copy, "--retry-failed", args.retryFailed,
                "copy the failed items of this package again and replace their rows in it")
      ->type_name("PACKAGE.csv")
      ->excludes(inputs)
      ->excludes(out);
  CLI::Option* resume = copy.add_flag(
      "--resume", args.resume, "continue the unfinished run of the package (see its journal)");
  copy.add_flag("--restart", args.restart, "discard an unfinished run of the package, copy all")
      ->excludes(resume);
  // The defaults shown are the values a run takes when an option is not
  // given, read from where the run reads them.
  const CopyOptionValues defaults;
  // Appends the " [default: ...]" suffix used in every option's help text.
  const auto shown = [](const std::string& value) { return " [default: " + value + "]"; };
  addFormatOption(copy, args.format,
                  kFormatHelp + shown(std::string(packageFormatText(defaults.packageFormat)) +
                                      ", or --options"));
  copy.add_option("--percent", args.percent,
                  "set every price to P percent of the original (above 0, at most " +
                      std::to_string(kMostPricePercent) + ")" + shown("off"))
      ->type_name("P");
  copy.add_option("--decimals", args.decimals,
                  "decimal places of adjusted prices (at most " + std::to_string(kPriceDecimals) +
                      ", rounded half up)" + shown(std::to_string(kPriceDecimals)))
      ->type_name("N");
  copy.add_option("--stock", args.stock,
                  "give every item this stock (whole number from 0 to " +
                      std::to_string(kMostStock) + ")" + shown("as listed"))
      ->type_name("N");
  copy.add_flag("--desc-pictures", args.descPictures,
                "download the description's pictures too" + shown("off"));
  copy.add_flag("--taobao-only", args.taobaoOnly,
                "download only pictures hosted by the marketplace" + shown("off"));
  // Only 1, 2 and 3 pass; applyOptions casts the number straight to PictureFailureMode.
  copy.add_option("--failure-mode", args.failureMode,
                  "a description picture that fails: 1 keep it, 2 delete it, 3 retry then "
                  "delete" +
                      shown(std::to_string(static_cast<int>(defaults.pictureFailureMode))))
      ->check(CLI::IsMember({1, 2, 3}));
  // Each --replace takes one FROM=TO, and repeated ones accumulate; the count limit and the format
  // are checked in applyOptions.
  copy.add_option("--replace", args.replacements,
                  "replace FROM by TO in titles and descriptions (up to three times)")
      ->type_name("FROM=TO")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // The default shown is whatever args.workers holds when the option is declared.
  copy.add_option("--workers", args.workers,
                  "items copied at the same time (1 to " + std::to_string(CopyRun::kMostWorkers) +
                      ")" + shown(std::to_string(args.workers)))
      ->check(wholeNumberIn(1, CopyRun::kMostWorkers))
      ->type_name("N");
  addPathOption(copy, "--options", args.optionsFile,
                "start from the settings of this options.ini [default: none]")
      ->type_name("FILE");
}

// The inputs and --out, which only --retry-failed does without; "" when
// neither is missing.
std::string missingCopyArgument(const CopyArgs& args) {
  // --retry-failed supplies both the rows and the package.
  if (args.retryFailed) return {};
  if (args.inputs.empty()) return "missing inputs";
  if (args.out.empty()) return "missing --out";
  return {};
}

// Runs without asking for the completion totals.
int runCopy(const CopyArgs& args, const CommandContext& context) {
  return runCopyCommand(args, context.home, context.console, context.interrupt);
}

}  // namespace

// Pairs the name and help line with the declaration, the runner and the missing-argument check.
CliCommand copyCommand() {
  return commandRow<CopyArgs>("copy", "copy items into an import package (CSV + pictures)",
                              declareCopy, runCopy, missingCopyArgument);
}

}  // namespace tessaly
