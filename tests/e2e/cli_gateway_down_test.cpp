// The programs themselves: tessaly-cli copies a shop from tessaly-sandbox,
// and the sandbox is killed after the first items, as a gateway that goes
// away in the middle of a run.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "cli/exit_codes.h"
#include "collect/list_file.h"
#include "copy/failure_report.h"
#include "sandbox/catalogue.h"
#include "settings/host_config.h"
#include "shared/list_file_text.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

// Reads the whole file as bytes. A file that does not exist yet gives an empty string, so polling
// before the child has written anything simply finds nothing.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one past each hit, so overlapping matches are counted: "aa" in "aaa" counts
  // 2.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// A child process running `program` with `arguments`, its output (and
// error output) going to files.
pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& out,
            const std::filesystem::path& err) {
  // fork returns the child's pid to the parent, or -1, which the callers' ASSERT_GT catches. Only
  // the child runs past this line.
  const pid_t child = fork();
  if (child != 0) return child;
  const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(outFile, STDOUT_FILENO);
  dup2(errFile, STDERR_FILENO);
  // Ignored signal dispositions survive execv, so SIGPIPE is set back to its default before the
  // program starts.
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // execv does no PATH search, so arguments[0] must be a full path. If exec fails, _exit(127) ends
  // the child without running the exit handlers it copied from the test process.
  execv(argv[0], argv.data());
  _exit(127);
}

// Polls every 20 ms and gives up only once the deadline has passed with done() still false, so 10s
// allows about 500 polls.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(CliGatewayDownTest, RunEndsWithinSecondsExitsFiveAndListsTheRest) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tessaly-gateway-down-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path home = folder / "home";

  // Slow answers, so the run is still going when the sandbox goes.
  const pid_t sandbox = spawn(
      {TESSALY_SANDBOX_PROGRAM, "--port", "0", "--home", home.string(), "--latency-ms", "150"},
      folder / "sandbox.out", folder / "sandbox.err");
  ASSERT_GT(sandbox, 0);
  // The sandbox counts as ready once its output holds a full line. Only then is the gateway
  // address read from the home it wrote.
  ASSERT_TRUE(waitUntil(
      [&] { return readAll(folder / "sandbox.out").find('\n') != std::string::npos; }, 10s));
  const std::string gateway = loadHostConfig(home).gateway;

  const Catalogue catalogue = buildDemoCatalogue();
  std::vector<std::string> ids;
  std::vector<ItemListRow> rows;
  for (const CatalogueItem* item : catalogue.itemsOfShop(1)) {
    ids.push_back(item->numIid);
    rows.push_back({"item", "", "", item->numIid});
  }
  std::ofstream(folder / "ids.txt", std::ios::binary) << listFileText(rows);
  // At least 20 items, so the run is far from finished when the sandbox is killed after two.
  ASSERT_GE(ids.size(), 20u);

  const std::filesystem::path package = folder / "shop.csv";
  const pid_t cli = spawn({TESSALY_CLI_PROGRAM, "--verbose", "copy", (folder / "ids.txt").string(),
                           "-o", package.string(), "--home", home.string()},
                          folder / "cli.out", folder / "cli.err");
  ASSERT_GT(cli, 0);
  // The gateway goes away once two items are through.
  const std::string done = "个宝贝 下载完成";
  // The sandbox is killed whether or not two completions were seen, so it never outlives the test.
  const bool started =
      waitUntil([&] { return occurrences(readAll(folder / "cli.out"), done) >= 2; }, 60s);
  kill(sandbox, SIGKILL);
  waitpid(sandbox, nullptr, 0);
  // The clock starts after waitpid has reaped the sandbox, so ended - killed measures only how
  // quickly the CLI reacts.
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(started) << readAll(folder / "cli.out") << readAll(folder / "cli.err");

  int status = 0;
  // WNOHANG keeps waitpid from blocking, so a CLI that hangs fails this assert after 60 s instead
  // of stalling the suite.
  ASSERT_TRUE(waitUntil([&] { return waitpid(cli, &status, WNOHANG) == cli; }, 60s));
  const auto ended = std::chrono::steady_clock::now();
  const std::string out = readAll(folder / "cli.out");
  const std::string err = readAll(folder / "cli.err");
  EXPECT_LT(ended - killed, 10s) << "the run should end within seconds of the first failures";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitUnreachable) << out << err;
  EXPECT_NE(err.find("copy: cannot reach " + gateway + ": "), std::string::npos) << err;
  EXPECT_NE(err.find("items in a row could not connect"), std::string::npos) << err;
  EXPECT_NE(out.find("连不上接口服务器，已提前结束复制"), std::string::npos) << out;

  // Every item not in the package is in the list to run again (an item
  // whose pictures failed may be in both).
  const Result<ListFileRows> failed = importListFile(failureReportPaths(package).list);
  ASSERT_TRUE(failed.ok()) << gbkToUtf8(failed.failure().detail);
  std::set<std::string> listed;
  for (const ItemListRow& row : failed->rows) listed.insert(row.id);
  // If no package was written, the text is empty, and every id must then be in the list to run
  // again.
  const std::string packageText = std::filesystem::exists(package) ? readAll(package) : "";
  std::size_t copied = 0;
  for (const std::string& id : ids) {
    // This is a plain substring search: an id counts as copied if it appears anywhere in the
    // package.
    const bool inPackage = packageText.find(id) != std::string::npos;
    copied += inPackage ? 1 : 0;
    EXPECT_TRUE(inPackage || listed.contains(id)) << id;
  }
  EXPECT_GE(copied, 1u);
  // The last id must be in the list, which shows the run stopped early rather than going on
  // through the list.
  EXPECT_TRUE(listed.contains(ids.back()));
  // The log is checked for the phrase converted to GBK, since it is searched as raw bytes.
  EXPECT_NE(readAll(failureReportPaths(package).log).find(utf8ToGbk("未复制：接口服务器无法连接")),
            std::string::npos);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tessaly
#endif
