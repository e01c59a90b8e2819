// tessaly-cli copy runs that meet a fault each: they end in bounded time,
// exit 2, and the failure report and the summary name every failed item
// with the same reason; no row names a picture file that is not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "collect/list_file.h"
#include "copy/copy_options.h"
#include "copy/failure_report.h"
#include "copy/package_paths.h"
#include "copy/save_path.h"
#include "e2e/cli_fixture.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "shared/path_text.h"
#include "support/case_name.h"
#include "support/process_environment.h"
#include "support/tiny_mount.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing_support::TinyMount;

// An item outside the catalogue whose one main picture comes from a host
// that sends ten bytes a second for far longer than a test may take.
const std::string kSlowItemId = "700000000001";
const std::string kSlowItemAnswer =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><title>慢图宝贝</title>"
    "<price>9.90</price><item_imgs><item_img><url>http://img.localhost:{{PORT}}/fault/"
    "drip/gif?bytes=100000</url></item_img></item_imgs></item></item_get_response>";

// An item outside the catalogue whose one main picture comes from a host
// that closes the connection without answering.
const std::string kLostItemId = "700000000002";
const std::string kLostItemAnswer =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><title>断线宝贝</title>"
    "<price>9.90</price><item_imgs><item_img><url>http://img.localhost:{{PORT}}/fault/close"
    "</url></item_img></item_imgs></item></item_get_response>";

// The gateway knows no such item.
const std::string kRefusedItemId = "999999999";

enum class Fault {
  readOnlyPictureFolder,
  fullFileSystem,
  slowPictureHost,
  lostPictureHost,
  refusedItem
};

struct FaultCase {
  std::string label;
  Fault fault;
  bool goodItemFails;   // the fault strikes every item of the run
  std::string reason;   // part of each failed item's reason ({PICTURES}: the picture folder)
  std::string english;  // the start of the reason on the command line
  std::chrono::seconds bound;
};

class CliFailedRunTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  static void SetUpTestSuite() {
    s_root = std::filesystem::temp_directory_path() /
             ("tessaly-cli-faults-" + testing_support::processIdText());
    std::filesystem::remove_all(s_root);
    std::filesystem::create_directories(s_root / "items");
    std::ofstream(s_root / "items" / (kSlowItemId + ".xml"), std::ios::binary) << kSlowItemAnswer;
    std::ofstream(s_root / "items" / (kLostItemId + ".xml"), std::ios::binary) << kLostItemAnswer;
    s_server = std::make_unique<SandboxServer>(SandboxOptions{.extraItems = s_root / "items"});
    ASSERT_TRUE(s_server->start()) << s_server->errorText();
    ASSERT_TRUE(s_server->writeHome(s_root / "home"));
  }
  static void TearDownTestSuite() {
    s_server.reset();
    std::filesystem::remove_all(s_root);
  }

  void SetUp() override {
    ASSERT_TRUE(s_server);
    m_folder = s_root / GetParam().label;
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    m_mount.reset();
    std::error_code ignored;
    std::filesystem::permissions(pictures(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }

  std::filesystem::path package() const { return m_folder / "shop.csv"; }
  std::filesystem::path pictures() const { return packageFolder(package()); }

  // Puts the case's fault in place; the reason it cannot be had here, if so.
  std::optional<std::string> prepare(Fault fault) {
    if (fault == Fault::readOnlyPictureFolder) return makePicturesReadOnly();
    if (fault != Fault::fullFileSystem) return std::nullopt;
    m_mount.emplace(pictures(), false);
    if (!m_mount->mounted()) return "mounting a small file system is not allowed here";
    std::ofstream filler(pictures() / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
    return std::nullopt;
  }

  // Permissions keep everyone but root out; root gets a read-only mount.
  std::optional<std::string> makePicturesReadOnly() {
    std::filesystem::create_directories(pictures());
    using std::filesystem::perms;
    std::filesystem::permissions(pictures(),
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
    if (!std::ofstream(pictures() / "probe")) return std::nullopt;
    std::filesystem::remove(pictures() / "probe");
    m_mount.emplace(pictures(), true);
    if (!m_mount->mounted())
      return "the folder takes files despite its permissions and a read-only mount is refused";
    return std::nullopt;
  }

  int copy(const std::vector<std::string>& ids, bool quiet = true) {
    std::vector<std::string> args = {"copy"};
    args.insert(args.end(), ids.begin(), ids.end());
    args.insert(args.end(), {"-o", package().string(), "--desc-pictures", "--home",
                             (s_root / "home").string()});
    if (quiet) args.push_back("--quiet");
    m_out.str("");
    m_err.str("");
    return runCommandLine(args, "/nonexistent/tessaly-cli", m_out, m_err);
  }

  // The ids of the first two items whose every picture, description
  // pictures included, arrives whole, so nothing but the case's fault can
  // fail them.
  static std::vector<std::string> wholeItems() {
    const auto whole = [](const std::string& address) {
      return address.find("/missing_") == std::string::npos &&
             address.find("/empty_") == std::string::npos;
    };
    std::vector<std::string> ids;
    for (const CatalogueItem& item : s_server->catalogue().items) {
      bool ok = whole(item.desc) && item.desc.find("<IMG") != std::string::npos;
      ok = ok && std::all_of(item.itemImages.begin(), item.itemImages.end(), whole);
      for (const CataloguePropImage& image : item.propImages) ok = ok && whole(image.url);
      if (ok && ids.size() < 2) ids.push_back(item.numIid);
    }
    return ids;
  }

  static inline std::unique_ptr<SandboxServer> s_server;
  static inline std::filesystem::path s_root;
  std::filesystem::path m_folder;
  std::optional<TinyMount> m_mount;
  std::ostringstream m_out;
  std::ostringstream m_err;
};

// The lines of a CR LF text, in UTF-8.
std::vector<std::string> linesOf(const std::string& gbkText) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = gbkText.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(gbkToUtf8(gbkText.substr(start, end - start)));
  }
  return lines;
}

TEST_P(CliFailedRunTest, EndsInTimeExitsTwoAndReportsEachFailedItemWithItsReason) {
  const FaultCase& c = GetParam();
  if (const std::optional<std::string> notHere = prepare(c.fault)) GTEST_SKIP() << *notHere;
  const std::vector<std::string> whole = wholeItems();
  ASSERT_EQ(whole.size(), 2u);
  const std::string& good = whole[0];
  const std::string& faulty = c.fault == Fault::slowPictureHost   ? kSlowItemId
                              : c.fault == Fault::lostPictureHost ? kLostItemId
                              : c.fault == Fault::refusedItem     ? kRefusedItemId
                                                                  : whole[1];

  const auto started = std::chrono::steady_clock::now();
  const int code = copy({good, faulty});
  EXPECT_LT(std::chrono::steady_clock::now() - started, c.bound);
  ASSERT_EQ(code, kExitSomeFailed) << m_out.str() << m_err.str();

  std::set<std::string> failed = {faulty};
  if (c.goodItemFails) failed.insert(good);
  const std::string counts = "copied " + std::to_string(2 - failed.size()) + " of 2 items, " +
                             std::to_string(failed.size()) + " failed";
  EXPECT_NE(m_out.str().find(counts), std::string::npos) << m_out.str();

  // The list to run again holds exactly the failed items.
  const FailureReportPaths report = failureReportPaths(package());
  const Result<ListFileRows> again = importListFile(report.list);
  ASSERT_TRUE(again.ok()) << gbkToUtf8(again.failure().detail);
  EXPECT_TRUE(again->refused.empty());
  std::set<std::string> listed;
  for (const ItemListRow& row : again->rows) listed.insert(row.id);
  EXPECT_EQ(listed, failed);

  // Each failed item has a line with its reason, and the summary prints
  // every line of the log.
  std::string reason = c.reason;
  if (const auto at = reason.find("{PICTURES}"); at != std::string::npos)
    reason.replace(at, 10, gbkToUtf8(gbkFromPath(pictures())));
  std::set<std::string> withReason;
  for (const std::string& line : linesOf(readFile(report.log))) {
    const std::string id = line.substr(0, line.find('\t'));
    EXPECT_TRUE(failed.contains(id)) << line;
    if (line.find(reason) != std::string::npos) withReason.insert(id);
    // The terminal says it in English.
    EXPECT_NE(m_out.str().find("  failed " + id + ": " + c.english), std::string::npos)
        << line << "\nnot in\n"
        << m_out.str();
  }
  EXPECT_EQ(withReason, failed) << readFile(report.log);

  // No row names a picture file that is not there.
  const std::string packageText = readFile(package());
  const std::regex tbi("([0-9a-f]{32}):");
  int named = 0;
  for (auto it = std::sregex_iterator(packageText.begin(), packageText.end(), tbi);
       it != std::sregex_iterator(); ++it, ++named) {
    EXPECT_TRUE(std::filesystem::exists(pictures() / ((*it)[1].str() + ".tbi"))) << (*it)[1];
  }
  const std::regex local("file://[^\"]+");
  for (auto it = std::sregex_iterator(packageText.begin(), packageText.end(), local);
       it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(std::filesystem::exists(localFilePath(it->str()))) << it->str();
  }
  EXPECT_EQ(named > 0, !c.goodItemFails) << "pictures of the item that succeeded";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliFailedRunTest,
    ::testing::Values(FaultCase{"read_only_picture_folder", Fault::readOnlyPictureFolder, true,
                                "无法写入文件（只读或没有权限）：{PICTURES}",
                                "cannot write (read-only or no permission): ", 20s},
                      FaultCase{"full_small_file_system", Fault::fullFileSystem, true,
                                "磁盘已满：{PICTURES}", "disk full: ", 20s},
                      // Under 1 KB/s for 30 s ends a transfer.
                      FaultCase{"slow_picture_host", Fault::slowPictureHost, false,
                                "slower than 1024", "transfer too slow: ", 45s},
                      FaultCase{"picture_host_closes_the_connection", Fault::lostPictureHost, false,
                                "连接中断：http://img.localhost:", "connection lost: ", 20s},
                      // The last set's refusal is named: "Remote service error", or a
                      // quota the rotation ran into.
                      FaultCase{"item_the_gateway_refuses", Fault::refusedItem, false,
                                "接口拒绝查询：", "the gateway refused the query: ", 20s}),
    testing_support::CaseName());

// The credential sets' secrets sign every query but are never shown: not on
// the terminal (every log line included), in the failure report or in the
// package, whatever became of the items: refused, answered with an empty
// body or an error page, or copied.
class CliSecretsTest : public CliFailedRunTest {};

TEST_P(CliSecretsTest, SecretsAppearNowhere) {
  copy({wholeItems()[0], kRefusedItemId, "610000009001", "610000009002"}, false);
  const FailureReportPaths report = failureReportPaths(package());
  const std::string written[] = {m_out.str(), m_err.str(), readFile(report.log),
                                 readFile(report.list), readFile(package())};
  ASSERT_FALSE(readFile(report.log).empty()) << m_out.str();
  for (const SandboxCredential& set : s_server->credentials()) {
    for (const std::string& text : written)
      EXPECT_EQ(text.find(set.appSecret), std::string::npos) << set.appSecret << " in\n" << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, CliSecretsTest,
                         ::testing::Values(FaultCase{"items_of_every_outcome", Fault::refusedItem,
                                                     false, "", "", 20s}),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly
