#include "cli/collect_command.h"

#include <mutex>
#include <optional>
#include <ostream>
#include <utility>

#include "cli/cli_command.h"
#include "collect/address_intake.h"
#include "collect/collect_front_end.h"
#include "collect/list_file.h"
#include "collect/page_fetch.h"
#include "settings/host_config.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

constexpr const char* kUsage =
    "usage: tessaly-cli collect (--item | --list | --shop) ADDRESS [-o LIST.txt] [--append] "
    "[--home DIR]\n";

struct CollectArguments {
  CollectMode mode = CollectMode::None;
  std::string address;  // as typed, UTF-8
  std::filesystem::path listFile = "item_list.txt";
  bool append = false;
  std::optional<std::filesystem::path> home;
};

std::optional<CollectArguments> parseArguments(const std::vector<std::string>& args,
                                               std::ostream& err) {
  CollectArguments parsed;
  bool haveAddress = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    CollectMode mode = CollectMode::None;
    if (arg == "--item") mode = CollectMode::SingleItem;
    if (arg == "--list") mode = CollectMode::List;
    if (arg == "--shop") mode = CollectMode::Shop;
    if (mode != CollectMode::None) {
      if (parsed.mode != CollectMode::None || !hasValue) {
        err << kUsage;
        return std::nullopt;
      }
      parsed.mode = mode;
      parsed.address = args[++i];
      haveAddress = true;
    } else if (arg == "-o" && hasValue) {
      parsed.listFile = pathFromUtf8(args[++i]);
    } else if (arg == "--home" && hasValue) {
      parsed.home = pathFromUtf8(args[++i]);
    } else if (arg == "--append") {
      parsed.append = true;
    } else {
      err << "collect: unknown argument '" << arg << "'\n" << kUsage;
      return std::nullopt;
    }
  }
  if (!haveAddress) {
    err << kUsage;
    return std::nullopt;
  }
  return parsed;
}

// Log lines to the terminal as UTF-8, progress on the error stream.
class TerminalFrontEnd : public CollectFrontEnd {
 public:
  TerminalFrontEnd(std::string address, std::ostream& err)
      : m_address(std::move(address)), m_err(err) {}

  std::string addressText() const override { return m_address; }
  void setAddressText(const std::string& text) override { m_address = text; }
  void setAddButtonEnabled(bool) override {}
  void setItemCount(std::size_t) override {}
  void showProgress(const CollectProgress& progress) override {
    std::lock_guard lock(m_mutex);
    m_err << "pages read " << progress.pagesRead << " of " << progress.pageTotal << ", items found "
          << progress.itemsFound << '\n';
  }
  void showMessage(const std::string& title, const std::string& text) override {
    std::lock_guard lock(m_mutex);
    m_err << gbkToUtf8(title) << (title.empty() ? "" : ": ") << gbkToUtf8(text) << '\n';
  }

 private:
  std::string m_address;
  std::ostream& m_err;
  std::mutex m_mutex;
};

}  // namespace

int runCollectCommand(const std::vector<std::string>& args,
                      const std::filesystem::path& programFile, std::ostream& out,
                      std::ostream& err) {
  const std::optional<CollectArguments> parsed = parseArguments(args, err);
  if (!parsed) return kCollectFailed;
  const std::filesystem::path home = parsed->home ? *parsed->home : tessalyHome(programFile);
  const HostConfig hosts = loadHostConfig(home);

  ItemList list;
  if (parsed->append && std::filesystem::exists(parsed->listFile)) {
    ListFileResult existing = importListFile(parsed->listFile);
    if (!existing.ok) {
      err << gbkToUtf8(existing.error) << '\n';
      return kCollectFailed;
    }
    list.replaceAll(std::move(existing.rows));
  }
  const std::size_t rowsBefore = list.size();

  OperationLog log;
  std::mutex outMutex;
  log.subscribe([&](const std::string& line) {
    std::lock_guard lock(outMutex);
    out << terminalLine(line) << std::flush;
  });
  TerminalFrontEnd frontEnd(utf8ToGbk(parsed->address), err);
  {
    AddressIntake intake(list, log, frontEnd, hosts, webPageFetch());
    intake.setCollectMode(parsed->mode);
    frontEnd.setAddressText(utf8ToGbk(parsed->address));
    intake.addToList();
    intake.waitUntilIdle();
  }

  const std::size_t found = list.size() - rowsBefore;
  if (found == 0) {
    err << "collect: nothing recognised at " << parsed->address << "; "
        << utf8FromPath(parsed->listFile) << " was not written\n";
    return kCollectNothingFound;
  }
  const ListFileResult written = exportListFile(parsed->listFile, list.rows());
  if (!written.ok) {
    err << gbkToUtf8(written.error) << '\n';
    return kCollectFailed;
  }
  err << "collect: " << found << " items written to " << utf8FromPath(parsed->listFile) << " ("
      << list.size() << " rows)\n";
  return kCollectSucceeded;
}

}  // namespace tessaly
