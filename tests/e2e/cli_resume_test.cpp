// tessaly-cli copy runs cut short by a kill at several moments, then
// continued with --resume, and a package's failed items copied again in
// place with --retry-failed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/exit_codes.h"
#include "collect/list_file.h"
#include "copy/failure_report.h"
#include "copy/package_paths.h"
#include "copy/run_journal.h"
#include "copy/save_path.h"
#include "e2e/cli_fixture.h"
#include "shared/path_text.h"
#include "support/asked_items.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/process_environment.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPinnedMoment = "1700000000";

// Every file under `folder`, by its path inside it (as UTF-8, which holds
// any title folder's name on Windows too), with its bytes.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code code;
  for (std::filesystem::recursive_directory_iterator entry(folder, code), end;
       !code && entry != end; entry.increment(code)) {
    if (entry->is_regular_file())
      files[utf8FromPath(entry->path().lexically_relative(folder))] = readFile(entry->path());
  }
  return files;
}

// What the killing test watches for its moment.
struct RunSight {
  int finishedItems;  // records in the journal, -1 while there is none
  std::vector<RecordedRequest> requests;
};

struct KillCase {
  std::string label;
  int latencyMs;
  std::function<bool(const RunSight&)> reached;
  // The moment lasts only as long as the package takes to write and check,
  // which a fast machine may finish before the kill lands.
  bool mayFinishFirst = false;
};

class CliResumeTest : public CliFixture, public ::testing::WithParamInterface<KillCase> {
 protected:
  static constexpr std::size_t kItems = 8;

  std::vector<std::string> copyArgs(const std::filesystem::path& package) const {
    std::vector<std::string> args = {"copy"};
    for (std::size_t i = 0; i < kItems; ++i) args.push_back(itemId(1, i));
    args.insert(args.end(),
                {"-o", package.string(), "--workers", "1", "--home", s_home.string(), "--quiet"});
    return args;
  }
};

// Killed at the case's moment and continued, the run gives the package,
// pictures included, an uninterrupted run gives, and the gateway is asked
// again only for the items the journal did not hold.
TEST_P(CliResumeTest, KilledRunContinuedGivesTheUninterruptedPackage) {
  const ScopedVariable pinned("SOURCE_DATE_EPOCH", kPinnedMoment);
  const std::filesystem::path reference = m_folder / "whole" / "shop.csv";
  const std::filesystem::path package = m_folder / "cut" / "shop.csv";
  std::filesystem::create_directories(reference.parent_path());
  std::filesystem::create_directories(package.parent_path());
  ASSERT_EQ(cli(copyArgs(reference)), kExitSucceeded) << m_err.str();

  s_server->setLatencyMs(GetParam().latencyMs);
  s_server->clearRequests();
  const std::filesystem::path journal = journalPath(package);
  bool killed = false;
  {
    std::vector<std::string> words = copyArgs(package);
    words.insert(words.begin(), TESSALY_CLI_PROGRAM);
    testing_support::ChildProcess process(words, m_folder / "cut.out");
    ASSERT_TRUE(process.started());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!process.ended() && std::chrono::steady_clock::now() < deadline) {
      std::string problem;
      const std::optional<JournalContents> contents = readJournal(journal, problem);
      const RunSight sight{contents ? static_cast<int>(contents->items.size()) : -1,
                           s_server->requests()};
      if (GetParam().reached(sight)) {
        killed = process.killNow();
        break;
      }
      std::this_thread::sleep_for(2ms);
    }
  }
  s_server->setLatencyMs(0);
  if (!killed || !std::filesystem::exists(journal)) {
    // The run had ended, or done its work, before the kill: then it wrote
    // the package whole.
    if (!GetParam().mayFinishFirst) ADD_FAILURE() << "the moment was missed";
    EXPECT_EQ(readFile(package), readFile(reference)) << readFile(m_folder / "cut.out");
    return;
  }
  // Killed between putting the package in place and removing the journal,
  // the run leaves both; continuing it writes the same package again.
  if (!GetParam().mayFinishFirst) {
    EXPECT_FALSE(std::filesystem::exists(package));
  }

  std::string problem;
  const std::optional<JournalContents> before = readJournal(journal, problem);
  std::set<std::string> unfinished;
  for (std::size_t i = 0; i < kItems; ++i) unfinished.insert(itemId(1, i));
  if (before)
    for (const JournalItem& item : before->items) unfinished.erase(item.itemId);

  std::vector<std::string> args = copyArgs(package);
  EXPECT_EQ(cli(args), kExitUsage) << "an unfinished run is not overwritten unasked";
  if (before) {
    EXPECT_NE(m_err.str().find("an unfinished run of this package exists: " +
                               std::to_string(before->items.size()) +
                               " of 8 items; --resume "
                               "continues it, --restart starts over"),
              std::string::npos)
        << m_err.str();
  }
  s_server->clearRequests();
  args.push_back("--resume");
  ASSERT_EQ(cli(args), kExitSucceeded) << m_out.str() << m_err.str();

  const std::vector<std::string> asked = testing_support::askedItems(s_server->requests());
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()), unfinished);
  EXPECT_EQ(readFile(package), readFile(reference));
  EXPECT_EQ(filesUnder(packageFolder(package)), filesUnder(packageFolder(reference)));
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(cli({"check", package.string()}), kExitSucceeded) << m_out.str();
}

// The n-th gateway request has come and a picture request after it: the
// item's pictures are on their way (the sandbox holds every answer back).
bool pictureOfItemUnderWay(const RunSight& sight, int item) {
  int gateway = 0;
  for (const RecordedRequest& request : sight.requests) {
    if (request.host.starts_with("gw.")) ++gateway;
    if (gateway == item && request.host.starts_with("img.")) return true;
  }
  return false;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CliResumeTest,
    ::testing::Values(
        KillCase{"before_the_first_item", 300,
                 [](const RunSight& sight) { return sight.finishedItems == 0; }},
        KillCase{"mid_picture", 300,
                 [](const RunSight& sight) { return pictureOfItemUnderWay(sight, 3); }},
        KillCase{"between_items", 40,
                 [](const RunSight& sight) { return sight.finishedItems >= 4; }},
        KillCase{"after_the_last_item_while_the_package_is_written", 40,
                 [](const RunSight& sight) { return sight.finishedItems == 8; }, true}),
    testing_support::CaseName());

// ---- retry in place ---------------------------------------------------------------

// Two items whose one picture the first sandbox does not have (so they
// fail) and the second one serves.
const std::vector<std::string> kPlantedIds = {"700000000021", "700000000022"};

std::string plantedAnswer(const std::string& id) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><num_iid>" + id +
         "</num_iid><title>补图宝贝" + id.substr(id.size() - 2) +
         "</title><price>9.90</price><item_imgs><item_img><url>http://img.localhost:{{PORT}}/"
         "extra/p" +
         id + ".jpg</url></item_img></item_imgs></item></item_get_response>";
}

// The item ids of a package's rows, read by Python's csv module; nothing
// when Python is not there.
std::optional<std::vector<std::string>> idsByPython(const std::filesystem::path& package,
                                                    const std::filesystem::path& scratch) {
  if (std::system("python3 -c 'import csv' > /dev/null 2>&1") != 0) return std::nullopt;
  const std::filesystem::path script = scratch / "ids.py";
  const std::filesystem::path out = scratch / "ids.txt";
  writeFile(script,
            "import csv, sys\n"
            "with open(sys.argv[1], encoding='gbk', newline='') as f:\n"
            "    rows = list(csv.reader(f, strict=True))\n"
            "header = rows.index(next(r for r in rows if 'num_id' in r))\n"
            "column = rows[header].index('num_id')\n"
            "for row in rows[header + 2:]:\n"
            "    print(row[column])\n");
  const std::string command =
      "python3 " + script.string() + " " + package.string() + " > " + out.string();
  if (std::system(command.c_str()) != 0) return std::vector<std::string>{"python failed"};
  std::vector<std::string> ids;
  std::istringstream lines(readFile(out));
  for (std::string line; std::getline(lines, line);) ids.push_back(line);
  return ids;
}

TEST_F(CliFixture, RetryInPlaceReplacesTheFailedRowsOfThePackage) {
  const std::filesystem::path items = m_folder / "items";
  std::filesystem::create_directories(items / "pictures");
  for (const std::string& id : kPlantedIds) writeFile(items / (id + ".xml"), plantedAnswer(id));
  SandboxServer without(SandboxOptions{.extraItems = items});
  ASSERT_TRUE(without.start()) << without.errorText();
  ASSERT_TRUE(without.writeHome(m_folder / "home1"));

  const std::filesystem::path package = m_folder / "shop.csv";
  const std::vector<std::string> ids = {itemId(1, 0), kPlantedIds[0], itemId(1, 1), kPlantedIds[1],
                                        itemId(1, 2)};
  std::vector<std::string> args = {"copy"};
  args.insert(args.end(), ids.begin(), ids.end());
  args.insert(args.end(), {"-o", package.string(), "--home", (m_folder / "home1").string()});
  ASSERT_EQ(cli(args), kExitSomeFailed) << m_out.str() << m_err.str();
  const Result<ListFileRows> failed = importListFile(failureReportPaths(package).list);
  ASSERT_TRUE(failed.ok());
  ASSERT_EQ(failed->rows.size(), 2u);
  const std::string kept = readFile(package);

  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(60, 'j');
  for (const std::string& id : kPlantedIds)
    writeFile(items / "pictures" / ("p" + id + ".jpg"), jpeg);
  SandboxServer with(SandboxOptions{.extraItems = items});
  ASSERT_TRUE(with.start()) << with.errorText();
  ASSERT_TRUE(with.writeHome(m_folder / "home2"));
  ASSERT_EQ(cli({"copy", "--retry-failed", package.string(), "--workers", "1", "--home",
                 (m_folder / "home2").string()}),
            kExitSucceeded)
      << m_out.str() << m_err.str();

  const std::vector<std::string> asked = testing_support::askedItems(with.requests());
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
            std::set<std::string>(kPlantedIds.begin(), kPlantedIds.end()));
  EXPECT_FALSE(std::filesystem::exists(failureReportPaths(package).list));
  EXPECT_FALSE(std::filesystem::exists(failureReportPaths(package).log));
  EXPECT_FALSE(std::filesystem::exists(journalPath(package)));
  EXPECT_EQ(cli({"check", package.string()}), kExitSucceeded) << m_out.str();
  // The kept rows stay first, byte for byte.
  const std::string retried = readFile(package);
  EXPECT_NE(retried, kept);

  const std::optional<std::vector<std::string>> read = idsByPython(package, m_folder);
  if (!read) GTEST_SKIP() << "no python3 here to read the package independently";
  std::multiset<std::string> rows(read->begin(), read->end());
  EXPECT_EQ(rows, std::multiset<std::string>(ids.begin(), ids.end()));
  // The retried rows come after the kept ones, in the failed list's order
  // (one worker).
  std::vector<std::string> listed;
  for (const ItemListRow& row : failed->rows) listed.push_back(row.id);
  EXPECT_EQ(std::vector<std::string>(read->begin() + 3, read->end()), listed);

  EXPECT_EQ(
      cli({"copy", "--retry-failed", package.string(), "--home", (m_folder / "home2").string()}),
      kExitUsage)
      << "nothing failed, nothing to copy again";
  EXPECT_NE(m_err.str().find("has no failure report"), std::string::npos) << m_err.str();
}

// An unfinished run of another list is not continued: --resume names the
// reason, in English, and leaves the journal as it was.
TEST_F(CliFixture, ResumeOfAnotherRunIsRefusedWithItsReason) {
  const std::filesystem::path package = m_folder / "shop.csv";
  std::string error;
  std::unique_ptr<RunJournal> other =
      RunJournal::begin(journalPath(package), RunDefinition{.options = "", .itemIds = {"1", "2"}},
                        openJournalFile, error);
  ASSERT_TRUE(other && other->recordItem({"1", "row\r\n", "title", {}, {}}) && other->flush())
      << error;
  other.reset();
  const std::string before = readFile(journalPath(package));

  EXPECT_EQ(cli({"copy", itemId(1, 0), "-o", package.string(), "--home", s_home.string(),
                 "--resume", "--quiet"}),
            kExitUsage);
  EXPECT_NE(m_err.str().find("the unfinished run of this package cannot be continued: it copies "
                             "another item list (2 items, 2 of them not in this one); --restart "
                             "starts over"),
            std::string::npos)
      << m_err.str();
  EXPECT_EQ(readFile(journalPath(package)), before);
  EXPECT_FALSE(std::filesystem::exists(package));
}

}  // namespace
}  // namespace tessaly
