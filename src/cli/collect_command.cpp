#include "cli/collect_command.h"

#include <chrono>
#include <thread>
#include <utility>

#include "cli/cli_console.h"
#include "cli/preflight.h"
#include "cli/unreachable.h"
#include "collect/address_intake.h"
#include "collect/collect_front_end.h"
#include "collect/list_file.h"
#include "collect/page_fetch.h"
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

  void setAddButtonEnabled(bool) override {}
  void setItemCount(std::size_t) override {}
  void showProgress(const CollectProgress& progress) override {
    m_console.progress({progress.pagesRead, progress.pageTotal, 0, "pages",
                        std::to_string(progress.itemsFound) + " items found"});
  }
  void showMessage(const std::string& title, const std::string& text) override {
    m_console.error(gbkToUtf8(title) + (title.empty() ? "" : ": ") + gbkToUtf8(text));
  }

 private:
  CliConsole& m_console;
};

// Runs the intake to its end, or until Ctrl-C; true when interrupted. The
// intake's destructor stops and joins the readers, so the list holds only
// whole rows afterwards.
bool collectInto(ItemList& list, const CollectArgs& args, const HostConfig& hosts,
                 CliConsole& console, const std::atomic<bool>& interrupt) {
  OperationLog log;
  log.subscribe([&](const std::string& line) { console.logLine(line); });
  CollectTerminal frontEnd(console);
  AddressIntake intake(list, log, frontEnd, hosts, webPageFetch());
  intake.setCollectMode(args.mode);
  intake.addToList(utf8ToGbk(args.address));
  while (!intake.idle()) {
    if (interrupt.load()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

int runCollectCommand(const CollectArgs& args, const std::filesystem::path& home,
                      CliConsole& console, const std::atomic<bool>& interrupt) {
  std::string problem = homeProblem(home);
  if (problem.empty()) problem = outputFileProblem(args.listFile);
  if (!problem.empty()) {
    console.error("collect: " + problem);
    return kCollectFailed;
  }
  const HostConfig hosts = loadHostConfig(home);

  ItemList list;
  if (args.append && std::filesystem::exists(args.listFile)) {
    ListFileResult existing = importListFile(args.listFile);
    // Writing the list back would drop the lines it refused.
    std::vector<std::string> problems = refusedLinesProblem(args.listFile, existing.refused);
    if (!existing.ok) problems = {gbkToUtf8(existing.error)};
    if (!problems.empty()) {
      for (const std::string& line : problems) console.error("collect: " + line);
      return kCollectFailed;
    }
    list.replaceAll(std::move(existing.rows));
  }
  const std::size_t rowsBefore = list.size();

  const bool interrupted = collectInto(list, args, hosts, console, interrupt);
  console.endProgress();
  const std::size_t found = list.size() - rowsBefore;
  const std::string listName = utf8FromPath(args.listFile);
  if (found == 0 && !interrupted) {
    if (reportUnreachable("collect", hostOfAddress(args.address, true), console)) {
      return kCollectUnreachable;
    }
    console.error("collect: nothing recognised at " + args.address + "; " + listName +
                  " was not written");
    return kCollectNothingFound;
  }
  if (found > 0) {
    const ListFileResult written = exportListFile(args.listFile, list.rows());
    if (!written.ok) {
      console.error("collect: " + gbkToUtf8(written.error));
      return kCollectFailed;
    }
  }
  if (interrupted) {
    console.error("collect: stopped by Ctrl-C; " + std::to_string(found) + " items read so far" +
                  (found > 0 ? " written to " + listName : ", " + listName + " was not written"));
    return kCollectInterrupted;
  }
  console.result("collect: " + std::to_string(found) + " items written to " + listName + " (" +
                 std::to_string(list.size()) + " rows)");
  return kCollectSucceeded;
}

}  // namespace tessaly
