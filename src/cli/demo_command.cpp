/*
 * Runs the whole demo. It clears and recreates DIR/demo, starts the in-process sandbox, writes its
 * hosts into a fresh home and collects the first shop's item list. It then copies that list,
 * description pictures included, into a package. plantedFailures reads the sandbox catalogue to
 * learn which items are meant to fail, and an exit of "some failed" becomes success when the
 * failed set fits that plan. The catalogue is read before the sandbox is stopped.
 */
#include "cli/demo_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "cli/cli_console.h"
#include "cli/cli_options.h"
#include "cli/collect_command.h"
#include "cli/copy_command.h"
#include "cli/english_words.h"
#include "collect/list_file.h"
#include "copy/copy_options.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// One shop number feeds the sandbox host name, the list file name and the planned-failure lookup,
// so all three refer to the same shop.
constexpr int kDemoShop = 1;

// The items of a shop that the sandbox gives a missing or an empty picture
// on purpose, so the demo shows the failure report. An item whose main or
// sale-property picture is such must fail; one whose description picture
// is may fail (the failure mode may delete that picture from it).
struct PlantedFailures {
  std::set<std::string> must;
  std::set<std::string> may;

  // True when every must-fail item failed and every failed item is at least a may-fail one;
  // std::includes needs sorted ranges, which std::set gives. Example: with must {A} and may {A,B},
  // failed {A} or {A,B} passes; {B} misses A, and {A,C} has C outside may.
  bool explain(const std::set<std::string>& failed) const {
    return std::includes(failed.begin(), failed.end(), must.begin(), must.end()) &&
           std::includes(may.begin(), may.end(), failed.begin(), failed.end());
  }
};

// Collects the paths of missing or empty catalogue pictures, then sorts each item of the shop. A
// match in a main or sale-property picture puts it in both must and may; a match only in its
// description puts it in may alone.
PlantedFailures plantedFailures(const Catalogue& catalogue, int shop) {
  std::vector<std::string_view> broken;
  for (const CataloguePicture& picture : catalogue.pictures) {
    if (picture.kind == CataloguePicture::Kind::missing ||
        picture.kind == CataloguePicture::Kind::empty) {
      broken.push_back(picture.path);
    }
  }
  // Matches by substring, so a broken path found anywhere inside a picture URL or the description
  // text counts.
  const auto names = [&](std::string_view text) {
    return std::any_of(broken.begin(), broken.end(),
                       [&](std::string_view path) { return text.find(path) != text.npos; });
  };
  PlantedFailures planted;
  for (const CatalogueItem* item : catalogue.itemsOfShop(shop)) {
    bool listed = std::any_of(item->itemImages.begin(), item->itemImages.end(), names);
    for (const CataloguePropImage& image : item->propImages) listed = listed || names(image.url);
    if (listed) planted.must.insert(item->numIid);
    if (listed || names(item->desc)) planted.may.insert(item->numIid);
  }
  return planted;
}

}  // namespace

int runDemoCommand(const DemoArgs& args, CliConsole& console, const std::atomic<bool>& interrupt) {
  // One error_code serves absolute, remove_all and create_directories; each call sets or clears
  // it, so the check below reports on create_directories.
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
  // The demo opens its own log only when the console is not already logging to a file; ownLog then
  // decides whether the log's path is printed at the end.
  const bool ownLog = !console.logsToFile() && console.openLogFile(logFile, logProblem);
  console.note("demo: sandbox marketplace on 127.0.0.1:" + std::to_string(server.port()));

  CollectArgs collect;
  collect.mode = CollectMode::shop;
  collect.address = "http://" + server.hostName("shop" + std::to_string(kDemoShop)) + "/index.htm";
  collect.listFile = demoFolder / ("shop" + std::to_string(kDemoShop) + "-items.txt");
  console.note("demo: collecting " + collect.address);
  const int collected = runCollectCommand(collect, home, console, interrupt);
  if (collected != kCollectSucceeded) {
    console.error("demo: collecting the sandbox shop failed (code " + std::to_string(collected) +
                  ")");
    // Collect errors are mapped to copy's codes: Ctrl-C stays an interruption, and anything else
    // counts as a usage error.
    return collected == kCollectInterrupted ? kCopyInterrupted : kCopyUsageError;
  }

  CopyArgs copy;
  copy.inputs = {utf8FromPath(collect.listFile)};
  copy.out = packageFile;
  copy.format = args.format;
  copy.descPictures = true;
  // Retry-then-remove may delete a broken description picture from an item instead of failing it,
  // which is why such items are only in the may set.
  copy.failureMode = static_cast<int>(PictureFailureMode::retryThenRemove);
  std::optional<CompletionTotals> totals;
  // totals is filled only if the run reached its end; without it the code below is returned
  // unchanged.
  const int code = runCopyCommand(copy, home, console, interrupt, &totals);
  const PlantedFailures planted = plantedFailures(server.catalogue(), kDemoShop);
  server.stop();
  if (code == kCopySucceeded || code == kCopySomeFailed) {
    console.result("item list: " + utf8FromPath(collect.listFile));
    if (ownLog) console.result("log:       " + utf8FromPath(logFile));
  }
  // Only a run that ended with some failures and reported totals is compared with the plan; every
  // other code passes through as it is.
  if (code != kCopySomeFailed || !totals) return code;
  // The shop fails some items on purpose; the demo did what it set out to
  // do when the items that failed are those.
  std::set<std::string> failed;
  for (const FailedItem& item : totals->failedItems) failed.insert(item.row.id);
  // A mismatch keeps exit code 2, so an unplanned failure is not hidden behind the demo's success.
  if (!planted.explain(failed)) {
    console.error(
        "demo: items failed that the sandbox did not fail on purpose, or the other "
        "way round; see the failures above");
    return code;
  }
  console.result(
      "demo: the sandbox shop plants missing and empty pictures to show the failure "
      "report; the " +
      countOf(static_cast<long long>(failed.size()), "item") +
      " that failed are those, as planned");
  // Failures that match the plan count as success for the demo.
  return kCopySucceeded;
}

namespace {

void declareDemo(CLI::App& demo, DemoArgs& args) {
  addPathOptionWithDefault(demo, "--out", args.outFolder, "the folder that receives demo/")
      ->type_name("DIR");
  addFormatOption(demo, args.format, kFormatHelp)
      ->default_str(std::string(packageFormatText(args.format)));
}

int runDemo(const DemoArgs& args, const CommandContext& context) {
  return runDemoCommand(args, context.console, context.interrupt);
}

}  // namespace

CliCommand demoCommand() {
  return commandRow<DemoArgs>(
      "demo", "start a sandbox marketplace, collect its first shop and copy it into DIR/demo/",
      declareDemo, runDemo);
}

}  // namespace tessaly
