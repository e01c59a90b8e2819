/*
 * Implements the collect command. It checks the home folder and the list file, loads the host
 * configuration and trusts its authority file. It can first read an existing list, refusing one
 * with bad lines, then runs an AddressIntake and polls it until it is idle or Ctrl-C is pressed.
 * From the rows found, the repeats, the missed pages and the first-page failure it chooses the
 * message, the exit code and whether the list is written. runCollectCommand removes folders left
 * empty for an unwritten list, and the command row maps --item, --list or --shop to a collect
 * mode.
 */
#include "cli/collect_command.h"

#include <CLI/CLI.hpp>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "cli/cli_console.h"
#include "cli/cli_options.h"
#include "cli/english_words.h"
#include "cli/preflight.h"
#include "cli/unreachable.h"
#include "collect/address_intake.h"
#include "collect/collect_front_end.h"
#include "collect/list_file.h"
#include "collect/page_fetch.h"
#include "net/tls_trust.h"
#include "net/web_client.h"
#include "settings/host_config.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// The intake's front end on the console: its progress the console's bar,
// its messages errors.
class CollectTerminal : public CollectFrontEnd {
 public:
  explicit CollectTerminal(CliConsole& console) : m_console(console) {}

  // The window's add button and item count have no console counterpart, so these two do nothing.
  void setAddButtonEnabled(bool) override {}
  void setItemCount(std::size_t) override {}
  void showProgress(const CollectProgress& progress) override {
    // The bar counts result pages read against the page total, and the number of items found so
    // far is passed along as text.
    m_console.progress({progress.pagesRead, progress.pageTotal, 0, "page",
                        countOf(progress.itemsFound, "item") + " found"});
  }
  void showMessage(const std::string& title, const std::string& text) override {
    // Title and text come from the intake in GBK and are converted for the terminal. An empty
    // title leaves out the ": " separator.
    m_console.error(gbkToUtf8(title) + (title.empty() ? "" : ": ") + gbkToUtf8(text));
  }

 private:
  CliConsole& m_console;
};

struct CollectEnd {
  bool interrupted = false;
  std::vector<int> pagesMissed;    // result pages given up
  std::size_t repeatsLeftOut = 0;  // items found that the list held already
  std::string firstPageFailure;    // why the intake's own first page did not come
};

// Runs the intake to its end, or until Ctrl-C. The intake's destructor stops
// and joins the readers, so the list holds only whole rows afterwards.
CollectEnd collectInto(ItemList& list, const CollectArgs& args, const HostConfig& hosts,
                       CliConsole& console, const std::atomic<bool>& interrupt) {
  OperationLog log;
  // The subscription captures the console by reference and lives only as long as log, which ends
  // with this function.
  log.subscribe([&](const std::string& line) { console.logLine(line); });
  CollectTerminal frontEnd(console);
  AddressIntake intake(list, log, frontEnd, hosts, webPageFetch());
  intake.setCollectMode(args.mode);
  std::atomic<bool> alreadyListed{false};
  // The flag records whether the given address named an item the list already held. It adds one to
  // the repeat count returned below.
  intake.addToList(utf8ToGbk(args.address), [&alreadyListed](IntakeOutcome outcome) {
    alreadyListed = outcome == IntakeOutcome::alreadyListed;
  });
  bool interrupted = false;
  // The interrupt flag is read once per 50 ms poll, so Ctrl-C ends the wait within about one poll.
  while (!interrupted && !intake.idle()) {
    interrupted = interrupt.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  CollectProgress progress = intake.progress();
  return {interrupted, std::move(progress.pagesMissed),
          progress.repeatsLeftOut + (alreadyListed ? 1 : 0), intake.firstPageFailure()};
}

std::string pageNumbers(const std::vector<int>& pages) {
  std::string text;
  // Joins page numbers with commas, for example {3, 7} becomes "3, 7".
  for (int page : pages) text += (text.empty() ? "" : ", ") + std::to_string(page);
  return text;
}

int collectCommand(const CollectArgs& args, const std::filesystem::path& home, CliConsole& console,
                   const std::atomic<bool>& interrupt) {
  // Only the first problem is reported, and the home folder is checked before the output file.
  std::string problem = homeProblem(home);
  if (problem.empty()) problem = outputFileProblem(args.listFile);
  if (!problem.empty()) {
    console.error("collect: " + problem);
    return kCollectFailed;
  }
  const HostConfig hosts = loadHostConfig(home);
  // The extra authority is trusted before the intake fetches any page.
  trustExtraAuthority(hosts.authorityFile);

  ItemList list;
  std::size_t existingRepeats = 0;
  // Without --append, or when the file does not exist yet, the run starts from an empty list and
  // replaces the file.
  if (args.append && std::filesystem::exists(args.listFile)) {
    Result<ListFileRows> read = importListFile(args.listFile);
    // Writing the list back would drop the lines it refused.
    std::vector<std::string> problems =
        read ? refusedLinesProblem(args.listFile, read->refused)
             : std::vector<std::string>{gbkToUtf8(read.failure().detail)};
    if (!problems.empty()) {
      for (const std::string& line : problems) console.error("collect: " + line);
      return kCollectFailed;
    }
    // Repeated ids already in the file are dropped and counted. A nonzero count makes the list be
    // written even when nothing new is found.
    existingRepeats = dropRepeatedIds(read->rows);
    list.replaceAll(std::move(read->rows));
  }
  // Rows held before the run are counted, so found covers only rows this run added.
  const std::size_t rowsBefore = list.size();

  const CollectEnd end = collectInto(list, args, hosts, console, interrupt);
  // The bar is removed so the closing lines start on a clean row.
  console.endProgress();
  const std::size_t found = list.size() - rowsBefore;
  const std::string listName = utf8FromPath(args.listFile);
  if (existingRepeats > 0) {
    console.result("collect: " + std::to_string(existingRepeats) + " repeated rows of " + listName +
                   " left out");
  }
  // An empty, uninterrupted run is explained in this order: unreachable host, missed result pages,
  // first-page failure, then nothing recognised. Each case returns before the list is written.
  if (found == 0 && end.repeatsLeftOut == 0 && !end.interrupted) {
    const std::string host = hostOfAddress(args.address, true);
    // The https prefix is kept only for https addresses. When reportUnreachable returns true, the
    // command ends with kCollectUnreachable.
    if (reportUnreachable("collect", (isHttpsAddress(args.address) ? "https://" : "") + host,
                          console)) {
      return kCollectUnreachable;
    }
    if (!end.pagesMissed.empty()) {
      console.error("collect: result pages " + pageNumbers(end.pagesMissed) +
                    " could not be read; " + listName + " was not written");
      return kCollectPagesMissed;
    }
    if (!end.firstPageFailure.empty()) {
      console.error("collect: the first page of " + args.address + " could not be read: " +
                    end.firstPageFailure + "; " + listName + " was not written");
      return kCollectPagesMissed;
    }
    console.error("collect: nothing recognised at " + args.address + "; " + listName +
                  " was not written");
    return kCollectNothingFound;
  }
  // A run whose only finds were repeats (found 0, repeatsLeftOut above 0, no dropped rows)
  // rewrites nothing.
  if (found > 0 || existingRepeats > 0) {
    if (const Result<void> written = exportListFile(args.listFile, list.rows()); !written) {
      console.error("collect: " + gbkToUtf8(written.failure().detail));
      return kCollectFailed;
    }
  }
  // Rows found before Ctrl-C were already written above, and the message says whether anything
  // was.
  if (end.interrupted) {
    console.error("collect: stopped by Ctrl-C; " + countOf(found, "item") + " read so far" +
                  (found > 0 ? " written to " + listName : ", " + listName + " was not written"));
    return kCollectInterrupted;
  }
  console.result("collect: " + countOf(found, "item") + " written to " + listName + " (" +
                 countOf(static_cast<long long>(list.size()), "row") + ")" +
                 (end.repeatsLeftOut > 0 ? "; " + std::to_string(end.repeatsLeftOut) +
                                               " found were in the list already"
                                         : ""));
  // The success line is printed first. Missed pages then change the exit code to
  // kCollectPagesMissed even though the list was written.
  if (!end.pagesMissed.empty()) {
    console.error("collect: result pages " + pageNumbers(end.pagesMissed) +
                  " could not be read; their items are not in " + listName);
    return kCollectPagesMissed;
  }
  return kCollectSucceeded;
}

}  // namespace

int runCollectCommand(const CollectArgs& args, const std::filesystem::path& home,
                      CliConsole& console, const std::atomic<bool>& interrupt) {
  const FolderTrail trail(args.listFile.parent_path());
  const int code = collectCommand(args, home, console, interrupt);
  // Only a list that was written keeps the folders made for it.
  if (!std::filesystem::exists(args.listFile)) trail.removeEmpty();
  return code;
}

namespace {

// The collect command's options as typed: the address stands in the slot
// of --item, --list or --shop.
struct CollectWords {
  CollectArgs args;
  // One slot per option in the order item, list, shop, matching kModes in runCollect.
  std::array<std::string, 3> addresses;
};

void declareCollect(CLI::App& collect, CollectWords& words) {
  CLI::Option_group* address = collect.add_option_group("address", "what to collect (exactly one)");
  address->add_option("--item", words.addresses[0], "the address of one item page")
      ->type_name("URL");
  address->add_option("--list", words.addresses[1], "a category or search list of a shop")
      ->type_name("URL");
  address->add_option("--shop", words.addresses[2], "any page of a shop: every page of its items")
      ->type_name("URL");
  // The parser refuses a command line that gives none or several of the three options.
  address->require_option(1);
  addPathOptionWithDefault(collect, "-o,--out", words.args.listFile, "the list file to write")
      ->type_name("LIST.txt");
  collect.add_flag("--append", words.args.append, "keep the rows the list file holds already");
}

// Runs collect on the one address given to --item, --list or --shop, in
// that option's mode.
int runCollect(const CollectWords& words, const CommandContext& context) {
  // The index order must match the order of the addresses slots declared above.
  constexpr CollectMode kModes[] = {CollectMode::singleItem, CollectMode::list, CollectMode::shop};
  CollectArgs args = words.args;
  for (std::size_t i = 0; i < words.addresses.size(); ++i) {
    // Empty slots are skipped. If every slot is empty, args.mode keeps the CollectArgs default.
    if (words.addresses[i].empty()) continue;
    args.mode = kModes[i];
    args.address = words.addresses[i];
  }
  return runCollectCommand(args, context.home, context.console, context.interrupt);
}

}  // namespace

CliCommand collectCommand() {
  // stoppable stays true, so Ctrl-C only raises the flag that collectInto polls, and the list is
  // left with whole rows.
  return commandRow<CollectWords>(
      "collect", "collect the item ids of an item, a category list or a whole shop into a list",
      declareCollect, runCollect);
}

}  // namespace tessaly
