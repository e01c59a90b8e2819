/*
 * Runs whole copy jobs end to end against an in-process sandbox server. The suite starts one
 * SandboxServer, writes a home folder from it and loads hosts and credential sets once. Each test
 * then either queues catalogue items into an ItemList and drives CopyRun with an ItemPipeline, or
 * calls runCommandLine. It checks the written package, picture files, log lines, recorded requests
 * and exit codes. Each test gets its own run folder under the shared home, and SetUp resets server
 * latency and the request record, so gatewayRequests counts only that test's traffic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/credential_list.h"
#include "api/startup_loader.h"
#include "cli/command_line.h"
#include "cli/copy_command.h"
#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "copy/copy_run.h"
#include "copy/failure_report.h"
#include "copy/item_images.h"
#include "copy/item_pipeline.h"
#include "copy/item_record.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "net/download.h"
#include "net/network_policy.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "sandbox/sandbox_text.h"
#include "settings/host_config.h"
#include "settings/settings_file.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"
#include "shared/path_text.h"
#include "support/case_name.h"
#include "support/tiny_mount.h"
#include "text/code_page.h"
#include "text/number_text.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing_support::TinyMount;

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string rather
// than an error, so a missing file compares equal to empty content.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The fields of one CSV line: commas outside quotes separate, "" inside
// quotes is one quote.
std::vector<std::string> csvFields(const std::string& line) {
  // Starts with one empty field, so an empty line gives one empty field and each comma adds the
  // next. For example, a,"b""c", gives three fields: a, then b"c, then an empty one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote is tested before the closing-quote case, so "" stays inside the field
      // instead of ending it.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The lines of a package after its header.
// Items whose main and sale-property pictures all arrive whole: an item
// with an empty or missing one is read but counts as a failure.
int withWholePictures(const std::vector<const CatalogueItem*>& items, std::size_t count) {
  // An address counts as broken when it holds the sandbox's missing_ or empty_ path marker. Only
  // main pictures and sale-property pictures are checked here, not description pictures.
  const auto broken = [](const std::string& address) {
    return address.find("/missing_") != std::string::npos ||
           address.find("/empty_") != std::string::npos;
  };
  int whole = 0;
  // Looks only at the first count entries. Since items[i] is not bounds-checked, count must not
  // exceed items.size().
  for (std::size_t i = 0; i < count; ++i) {
    bool ok = std::none_of(items[i]->itemImages.begin(), items[i]->itemImages.end(), broken);
    for (const CataloguePropImage& image : items[i]->propImages) ok = ok && !broken(image.url);
    whole += ok ? 1 : 0;
  }
  return whole;
}

std::vector<std::string> packageLines(const std::string& file, PackageFormat format) {
  // The header text comes from the layout of the given format. A file that does not start with it
  // is reported, but it is still split from the header's length onwards.
  const std::string header = packageLayout(format).header;
  EXPECT_TRUE(file.starts_with(header));
  std::vector<std::string> lines;
  // Each line must end in CR LF, and start jumps two bytes past it. For example, after the header,
  // a\r\nb\r\n gives a and b. Trailing bytes without CR LF add a failure and are dropped.
  for (std::size_t start = header.size(), end; start < file.size(); start = end + 2) {
    end = file.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "package ends without CR LF";
      break;
    }
    lines.push_back(file.substr(start, end - start));
  }
  return lines;
}

// Records messages, converted from GBK to UTF-8, and completion totals, and ignores run state and
// progress. The mutex guards the two vectors against concurrent callbacks. Tests read the vectors
// without it, but only after the run is idle or stopped.
class NullFrontEnd : public CopyFrontEnd {
 public:
  void showMessage(const std::string&, const std::string& text) override {
    std::lock_guard lock(m_mutex);
    messages.push_back(gbkToUtf8(text));
  }
  void showCompletion(const CompletionTotals& totals) override {
    std::lock_guard lock(m_mutex);
    completions.push_back(totals);
  }
  void runStateChanged(RunState) override {}
  void showProgress(const CopyProgress&) override {}

  std::vector<std::string> messages;
  std::vector<CompletionTotals> completions;

 private:
  std::mutex m_mutex;
};

// Copy runs through the real network layer against the in-process sandbox.
class CopySandboxTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The server's port goes into the home folder name, so each
  // server gets its own folder. The home written by the server is then loaded for host names and
  // credential sets, and at least one set is required.
  static void SetUpTestSuite() {
    s_server = std::make_unique<SandboxServer>();
    ASSERT_TRUE(s_server->start()) << s_server->errorText();
    s_home = std::filesystem::temp_directory_path() /
             ("tessaly-copy-e2e-" + std::to_string(s_server->port()));
    std::filesystem::create_directories(s_home);
    ASSERT_TRUE(s_server->writeHome(s_home));
    StartupConfig startup = loadStartup(s_home);
    s_hosts = startup.hosts;
    s_credentials = std::move(startup.credentials);
    ASSERT_FALSE(s_credentials.empty());
  }
  static void TearDownTestSuite() {
    // The server is destroyed before the home is removed. Every run folder lies under the home and
    // is removed with it.
    s_server.reset();
    std::filesystem::remove_all(s_home);
  }

  // Each test starts with no latency and an empty request record, so counts such as
  // gatewayRequests cover that test alone.
  void SetUp() override {
    ASSERT_TRUE(s_server);
    s_server->setLatencyMs(0);
    s_server->clearRequests();
    // s_runs gives each test a fresh run-N folder. The package goes to shop.csv inside it, and
    // description pictures are downloaded by default.
    m_folder = s_home / ("run-" + std::to_string(++s_runs));
    std::filesystem::create_directories(m_folder);
    m_values.savePath = m_folder / "shop.csv";
    m_values.downloadDescPictures = true;
    // Tests that change m_values afterwards call setOptions again to pass the new values on.
    m_options.set(m_values);
  }

  void setOptions() { m_options.set(m_values); }

  // Catalogue addresses carry a {{PORT}} placeholder. Every occurrence is replaced with the
  // server's port so the test can download the address itself. Searching resumes at the
  // replacement point; a port number never contains the placeholder, so the loop ends.
  static std::string withPort(std::string text) {
    const std::string placeholder = "{{PORT}}";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at)) {
      text.replace(at, placeholder.size(), std::to_string(s_server->port()));
    }
    return text;
  }

  // Catalogue items whose description holds `marker` (GBK), `count` of them.
  static std::vector<const CatalogueItem*> itemsWithDesc(const std::string& marker,
                                                         std::size_t count) {
    std::vector<const CatalogueItem*> found;
    for (const CatalogueItem& item : s_server->catalogue().items) {
      // Scans the whole catalogue in order and keeps the first count matches. The marker must
      // already be GBK, like the descriptions.
      if (item.desc.find(marker) != std::string::npos && found.size() < count) {
        found.push_back(&item);
      }
    }
    return found;
  }

  void addItem(const CatalogueItem& item) {
    // Queues a list row of title, price, an empty third field and the item id. The unknown-id rows
    // appended by the tests have the same shape.
    m_list.append({item.title, item.price, "", item.numIid});
  }

  // Builds a fresh pipeline over the suite's gateway and mall hosts, the test's options, the
  // system clock and the real network. A run can be started again with a new pipeline, as the stop
  // test does.
  std::shared_ptr<ItemPipeline> pipeline(CredentialList credentials = s_credentials) {
    return std::make_shared<ItemPipeline>(std::move(credentials),
                                          PipelineHosts{s_hosts.gateway, s_hosts.mall}, m_options,
                                          systemClock(), networkAccess());
  }

  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    // Log lines are held in GBK. Converting them lets the tests match UTF-8 literals.
    for (const std::string& line : m_log.lines()) lines.push_back(gbkToUtf8(line));
    return lines;
  }
  // Counts lines that contain the text anywhere, so a phrase shared by several messages is counted
  // once in each of them.
  std::size_t logged(const std::string& utf8) const {
    const auto lines = logLines();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
      return l.find(utf8) != std::string::npos;
    }));
  }

  std::size_t gatewayRequests() const {
    std::size_t count = 0;
    // Counts only recorded requests whose host is the gateway; picture and other hosts are left
    // out.
    for (const RecordedRequest& request : s_server->requests()) {
      count += request.host == s_hosts.gateway ? 1 : 0;
    }
    return count;
  }

  // Suite-wide state shared by every test. It is set once in SetUpTestSuite; between tests, SetUp
  // resets only the latency and the request record.
  static inline std::unique_ptr<SandboxServer> s_server;
  static inline std::filesystem::path s_home;
  static inline HostConfig s_hosts;
  static inline CredentialList s_credentials;
  // Only grows, so run folder names never repeat within one suite run.
  static inline int s_runs = 0;

  // Per-test state. gtest builds a new fixture object for each test.
  std::filesystem::path m_folder;
  CopyOptionValues m_values;
  MemoryCopyOptions m_options;
  ItemList m_list;
  OperationLog m_log;
  NullFrontEnd m_frontEnd;
};

// ---- a whole mixed run in both formats --------------------------------------

struct FormatCase {
  // One package format: its column count, and the 0-based columns the whole-run test reads for
  // title, description, main pictures and item id.
  std::string label;
  PackageFormat format;
  std::size_t fieldCount;
  std::size_t titleField, descField, pictureField, numIdField;  // 0-based
};

class CopyWholeRunTest : public CopySandboxTest,
                         public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CopyWholeRunTest, MixedListGivesExpectedPackagePicturesAndLog) {
  const FormatCase& c = GetParam();
  m_values.packageFormat = c.format;
  // Retry-then-remove makes the missing and empty description pictures produce both the retry
  // lines and the removal lines checked at the end.
  m_values.pictureFailureMode = PictureFailureMode::retryThenRemove;
  setOptions();

  // Items chosen by what their descriptions hold: a missing picture, an
  // empty one, Chinese characters in an address, a picture off the picture
  // space, "&amp;" in an address, a background picture; one item twice
  // (copied once) and one id the gateway does not know.
  std::vector<const CatalogueItem*> items;
  // Each marker must match a catalogue item, or the test stops. The missing-picture item comes
  // first, and it is the one repeated below.
  for (const std::string& marker :
       {std::string("/taobao/desc/missing_"), std::string("/taobao/desc/empty_"),
        utf8ToGbk("_细节图"), std::string("/outside/"), std::string("&amp;h=500"),
        std::string("background=")}) {
    const auto found = itemsWithDesc(marker, 1);
    ASSERT_EQ(found.size(), 1u) << gbkToUtf8(marker);
    items.push_back(found[0]);
  }
  // Shop 1 fills the list up to ten distinct items, skipping ones already chosen by marker.
  for (const CatalogueItem* item : s_server->catalogue().itemsOfShop(1)) {
    if (items.size() < 10 && std::find(items.begin(), items.end(), item) == items.end()) {
      items.push_back(item);
    }
  }
  for (const CatalogueItem* item : items) addItem(*item);
  // Twelve rows in all: ten distinct items, items[0] a second time, and an id the gateway does not
  // know.
  addItem(*items[0]);
  m_list.append({"unknown", "", "", "999999999"});
  ASSERT_EQ(m_list.size(), 12u);

  CopyRun run(m_list, m_log, m_options, m_frontEnd);
  ASSERT_EQ(run.start(pipeline()), StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(60s));
  const CompletionTotals totals = run.lastTotals();
  // The repeat is skipped before copying, so 11 rows are counted: 10 successes plus the unknown id
  // as the single failure.
  EXPECT_EQ(totals.totalRows, 11);
  EXPECT_EQ(totals.repeatsSkipped, 1);
  EXPECT_EQ(totals.successCount, 10);
  EXPECT_EQ(totals.failureCount, 1);
  EXPECT_TRUE(totals.packageWritten);

  const std::vector<std::string> lines = packageLines(readFile(m_values.savePath), c.format);
  // Only copied items get a line: the repeat and the unknown id leave none, hence 10.
  ASSERT_EQ(lines.size(), 10u);
  std::multiset<std::string> ids;
  // Picture names are collected across all lines, so two entries anywhere in the package that
  // share a name are caught.
  std::set<std::string> tbiNames;
  // Picture files lie in a folder named after the package file without its extension, here shop
  // next to shop.csv.
  const std::filesystem::path packageFolder = m_folder / "shop";
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = csvFields(line);
    ASSERT_EQ(fields.size(), c.fieldCount) << gbkToUtf8(line);
    const std::string& id = fields[c.numIdField];
    ids.insert(id);
    const CatalogueItem* item = s_server->catalogue().findItem(id);
    ASSERT_NE(item, nullptr) << id;
    // The title column must equal the catalogue title after escapeMarkup and then cleanTitle with
    // the configured replacements.
    EXPECT_EQ(fields[c.titleField], cleanTitle(escapeMarkup(item->title), m_values.replacements));

    // Main and property pictures: each entry's file holds what the picture
    // host serves for the corresponding address (empty for a failing one).
    std::vector<std::string> addresses;
    // The expected order of picture entries is main pictures first, then sale-property pictures,
    // each with the real port filled in.
    for (const std::string& url : item->itemImages) addresses.push_back(withPort(url));
    for (const CataloguePropImage& image : item->propImages)
      addresses.push_back(withPort(image.url));
    const std::string& picture = fields[c.pictureField];
    std::size_t entry = 0;
    // Entries end in |; and each begins with a 32-character name; the rest of each entry is not
    // read here. Text after the last |; is ignored.
    for (std::size_t start = 0, end; (end = picture.find("|;", start)) != std::string::npos;
         start = end + 2, ++entry) {
      const std::string name = picture.substr(start, 32);
      EXPECT_TRUE(tbiNames.insert(name).second) << "picture name given twice: " << name;
      ASSERT_LT(entry, addresses.size());
      // The entry's .tbi file is compared byte for byte with the test's own download of the
      // address at the same position.
      EXPECT_EQ(readFile(packageFolder / (name + ".tbi")), download(addresses[entry]))
          << addresses[entry];
    }
    // Equal counts mean no picture entry was dropped or added, failing ones included.
    EXPECT_EQ(entry, addresses.size());

    // Description: remote picture-space addresses became local files with
    // the served bytes; failing pictures are gone; the outside one stays.
    const std::string& desc = fields[c.descField];
    EXPECT_EQ(desc.find("/taobao/desc/missing_"), std::string::npos);
    EXPECT_EQ(desc.find("/taobao/desc/empty_"), std::string::npos);
    // No address on the sandbox picture host may remain, so every picture-space image was either
    // made local or removed.
    EXPECT_EQ(desc.find("http://" + s_server->hostName("img")), std::string::npos);
    std::size_t localPictures = 0;
    for (std::size_t at = desc.find("file://"); at != std::string::npos;
         at = desc.find("file://", at + 1)) {
      const std::string local = desc.substr(at, desc.find('"', at) - at);
      const std::filesystem::path file = localFilePath(local);
      EXPECT_TRUE(std::filesystem::is_regular_file(file)) << gbkToUtf8(local);
      EXPECT_FALSE(readFile(file).empty()) << gbkToUtf8(local);
      ++localPictures;
    }
    // Every copied item's description must carry at least two local pictures.
    EXPECT_GE(localPictures, 2u) << id;
  }
  // Ids are compared as multisets, so a second line for the repeated item would fail.
  std::multiset<std::string> expectedIds;
  for (const CatalogueItem* item : items) expectedIds.insert(item->numIid);
  EXPECT_EQ(ids, expectedIds);

  // The Chinese address was fetched percent-encoded in GBK and rewritten.
  bool encodedFetched = false;
  // The Chinese part of the address must appear percent-encoded in at least one recorded request
  // target.
  for (const RecordedRequest& request : s_server->requests()) {
    encodedFetched |= request.target.find("%CF%B8%BD%DA%CD%BC") != std::string::npos;  // 细节图
  }
  EXPECT_TRUE(encodedFetched);

  // Log: every row started and finished once, failing pictures retried and
  // removed, the unknown item rotated through the sets, the file written.
  for (int row = 1; row <= 11; ++row) {
    // Row numbers run from 1 to 11 out of 11, because the skipped repeat is not counted as a row.
    const std::string rowText = "第：" + std::to_string(row) + "/11 ";
    EXPECT_EQ(logged("  开始下载 " + rowText + "个宝贝:"), 1u) << row;
    EXPECT_EQ(logged("  开始获取 " + rowText + "个宝贝   基本信息！"), 1u) << row;
    EXPECT_EQ(logged("  成功获取 " + rowText + " 个宝贝   描述信息！"), 1u) << row;
  }
  // At least two lines of each kind, one set from the missing picture and one from the empty
  // picture chosen above.
  EXPECT_GE(logged("个宝贝 描述图片 内容为空 正在重新下载 "), 2u);
  EXPECT_GE(logged("个宝贝 描述图片 内容为空 重新下载失败===已经删除图片 "), 2u);
  // Only the unknown id produces this line, and exactly once.
  EXPECT_EQ(logged("淘宝接口忙"), 1u);
  EXPECT_EQ(logged(" 个宝贝 下载完成！成功： 10 失败：1 正在写文件..."), 1u);
  EXPECT_EQ(logged(" 列表中有 1 个重复的宝贝，每个只复制一次，已跳过重复的行"), 1u);
  // The last log line must be the file-written message, ending in CR LF.
  EXPECT_TRUE(logLines().back().ends_with(" 文件写成功！\r\n"));
}

// Format 4 has 46 columns, with description at 24, pictures at 35 and id at 44. Format 5 has 44
// columns, with 20, 28 and 36. The title is column 0 in both.
INSTANTIATE_TEST_SUITE_P(
    Formats, CopyWholeRunTest,
    ::testing::Values(FormatCase{"format4", PackageFormat::assistant4, 46, 0, 24, 35, 44},
                      FormatCase{"format5", PackageFormat::assistant5, 44, 0, 20, 28, 36}),
    testing_support::CaseName());

// ---- credential rotation ------------------------------------------------------

TEST_F(CopySandboxTest, RefusedSetIsFollowedByTheNextOneForEveryItem) {
  // A set without a call quota, so only the wrong secret is refused.
  SandboxCredential good;
  // A set with zero calls per second is taken as having no quota. When several qualify, the last
  // one in the server's list is used.
  for (const SandboxCredential& set : s_server->credentials()) {
    if (set.callsPerSecond == 0) good = set;
  }
  ASSERT_FALSE(good.appKey.empty());
  // The first set pairs that key with a wrong secret and the second with the real one, so each
  // item is refused once and then read.
  const CredentialList credentials(
      {{good.appKey, "not-the-secret"}, {good.appKey, good.appSecret}});
  const auto items = s_server->catalogue().itemsOfShop(2);
  // Six items from shop 2. They are indexed directly, so the shop must hold at least six.
  for (std::size_t i = 0; i < 6; ++i) addItem(*items[i]);

  CopyRun run(m_list, m_log, m_options, m_frontEnd);
  ASSERT_EQ(run.start(pipeline(credentials)), StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(60s));
  // Successes must equal the items with whole main and property pictures, since broken ones count
  // as failures.
  EXPECT_EQ(run.lastTotals().successCount, withWholePictures(items, 6));
  // One rotation line per item shows the refused set is tried again for every item, not dropped
  // after its first refusal.
  EXPECT_EQ(logged("  通过当前App参数调用'淘宝官方接口'失败！正在尝试下一组App"), 6u);
  EXPECT_EQ(logged("淘宝接口忙"), 0u);
  // Twelve gateway requests: one refused and one accepted for each of the six items.
  EXPECT_EQ(gatewayRequests(), 12u);
}

// ---- stop and pause ----------------------------------------------------------

TEST_F(CopySandboxTest, StopMidRunWritesNothingAfterwardsAndNextRunIsComplete) {
  // Twenty items from shop 3; the shop must hold at least twenty.
  const auto items = s_server->catalogue().itemsOfShop(3);
  for (std::size_t i = 0; i < 20; ++i) addItem(*items[i]);
  // Every answer takes two seconds, so whenever Stop comes, five requests
  // are in flight.
  s_server->setLatencyMs(2000);
  CopyRun run(m_list, m_log, m_options, m_frontEnd);
  ASSERT_EQ(run.start(pipeline()), StartResult::started);
  while (gatewayRequests() < 5) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(2500ms);  // picture downloads under way

  // stop must return within 250 ms, without waiting for the answers still in flight.
  const auto before = std::chrono::steady_clock::now();
  run.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 250ms);
  // The log size at the moment of stopping is the baseline; nothing may be logged after it.
  const std::size_t linesAtStop = m_log.lines().size();
  // Every request in flight is abandoned: all workers end within a second.
  while (run.liveWorkerThreads() > 0 && std::chrono::steady_clock::now() - before < 5s) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(run.liveWorkerThreads(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  // Another half second without new lines shows stopped workers do not log late. No package file
  // is written and no completion is reported either.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(m_log.lines().size(), linesAtStop);
  EXPECT_FALSE(std::filesystem::exists(m_values.savePath));
  EXPECT_TRUE(m_frontEnd.completions.empty());

  // The same run object starts again with a new pipeline at zero latency and must finish the whole
  // list.
  s_server->setLatencyMs(0);
  ASSERT_EQ(run.start(pipeline()), StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(60s));
  const int whole = withWholePictures(items, 20);
  EXPECT_EQ(run.lastTotals().successCount, whole);
  // The package holds all 20 lines even when some items count as failures; the default format is
  // 5.
  EXPECT_EQ(packageLines(readFile(m_values.savePath), PackageFormat::assistant5).size(), 20u);
  EXPECT_EQ(logged(" 个宝贝 下载完成！成功： " + std::to_string(whole) + " 失败：" +
                   std::to_string(20 - whole) + " 正在写文件..."),
            1u);
}

TEST_F(CopySandboxTest, PauseHoldsRequestsAndContinueFinishes) {
  const auto items = s_server->catalogue().itemsOfShop(4);
  for (std::size_t i = 0; i < 15; ++i) addItem(*items[i]);
  // 30 ms latency keeps requests in flight long enough to pause among them.
  s_server->setLatencyMs(30);
  CopyRun run(m_list, m_log, m_options, m_frontEnd);
  ASSERT_EQ(run.start(pipeline()), StartResult::started);
  while (gatewayRequests() < 5) std::this_thread::sleep_for(5ms);
  // After pausing, one second lets the requests already sent finish. The request count must then
  // stay fixed for another second while the run still counts as running.
  run.pause();
  std::this_thread::sleep_for(1s);  // requests already sent come back
  const std::size_t held = s_server->requests().size();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(s_server->requests().size(), held);
  EXPECT_TRUE(run.running());
  // resume carries the same run on to its end.
  run.resume();
  ASSERT_TRUE(run.waitUntilIdle(60s));
  EXPECT_EQ(run.lastTotals().successCount, withWholePictures(items, 15));
}

// ---- description pictures that cannot be fetched, per failure mode ----------

struct ModeCase {
  // The expected outcome for one failure mode: whether the missing address stays in the
  // description, and how many removed, retry and retry-failed lines are logged.
  std::string label;
  PictureFailureMode mode;
  bool addressKept;
  std::size_t removedLines, retryLines, retryFailedLines;
};

class CopyFailureModeTest : public CopySandboxTest,
                            public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CopyFailureModeTest, MissingDescriptionPictureHandledByMode) {
  const ModeCase& c = GetParam();
  m_values.pictureFailureMode = c.mode;
  setOptions();
  // One item whose description refers to a missing picture.
  const auto items = itemsWithDesc("/taobao/desc/missing_", 1);
  ASSERT_EQ(items.size(), 1u);
  addItem(*items[0]);
  CopyRun run(m_list, m_log, m_options, m_frontEnd);
  ASSERT_EQ(run.start(pipeline()), StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(60s));
  const std::vector<std::string> lines =
      packageLines(readFile(m_values.savePath), PackageFormat::assistant5);
  ASSERT_EQ(lines.size(), 1u);
  // The missing address as it appears in the description: picture host, the missing_ path, the
  // item id and .jpg.
  const std::string missing =
      "http://" + s_server->hostName("img") + "/taobao/desc/missing_" + items[0]->numIid + ".jpg";
  // Column 20 is the description column in format 5.
  EXPECT_EQ(csvFields(lines[0])[20].find(missing) != std::string::npos, c.addressKept);
  EXPECT_EQ(logged("内容为空 已经删除 "), c.removedLines);
  EXPECT_EQ(logged("内容为空 正在重新下载 "), c.retryLines);
  EXPECT_EQ(logged("内容为空 重新下载失败===已经删除图片 "), c.retryFailedLines);
}

// keep leaves the address and logs nothing. remove logs one removal. retry_then_remove logs one
// retry and one failed retry, with no plain removal line.
INSTANTIATE_TEST_SUITE_P(
    Modes, CopyFailureModeTest,
    ::testing::Values(ModeCase{"keep", PictureFailureMode::keep, true, 0, 0, 0},
                      ModeCase{"remove", PictureFailureMode::remove, false, 1, 0, 0},
                      ModeCase{"retry_then_remove", PictureFailureMode::retryThenRemove, false, 0,
                               1, 1}),
    testing_support::CaseName());

// ---- the copy command ---------------------------------------------------------

class CopyCommandTest : public CopySandboxTest {
 protected:
  // Clears both output streams and prefixes the copy command word. The program path given to
  // runCommandLine does not exist.
  int copy(std::vector<std::string> args) {
    m_out.str("");
    m_err.str("");
    args.insert(args.begin(), "copy");
    return runCommandLine(args, "/nonexistent/tessaly-cli", m_out, m_err);
  }
  // Writes the first count items of shop 5, one per line as title||id||price||address ending in CR
  // LF. The file is opened in binary so the line ends stay as written.
  std::filesystem::path listFile(std::size_t count) {
    std::string text;
    const auto items = s_server->catalogue().itemsOfShop(5);
    for (std::size_t i = 0; i < count; ++i) {
      text +=
          items[i]->title + "||" + items[i]->numIid + "||" + items[i]->price + "||http://x/\r\n";
    }
    const std::filesystem::path file = m_folder / "list.txt";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  std::ostringstream m_out;
  std::ostringstream m_err;
};

TEST_F(CopyCommandTest, ListFileCopiedIntoPackageInFormat4) {
  const std::filesystem::path package = m_folder / "cli.csv";
  const std::filesystem::path log = m_folder / "log.txt";
  // Format 4 with an explicit log file and verbose output. The log file is then searched in GBK
  // and the standard output in UTF-8.
  EXPECT_EQ(copy({listFile(4).string(), "-o", package.string(), "--format", "4", "--home",
                  s_home.string(), "--log", log.string(), "--verbose"}),
            kCopySucceeded)
      << m_err.str();
  // Four list lines give four package lines in format 4.
  EXPECT_EQ(packageLines(readFile(package), PackageFormat::assistant4).size(), 4u);
  EXPECT_NE(readFile(log).find(utf8ToGbk("文件写成功！")), std::string::npos);  // GBK
  EXPECT_NE(m_out.str().find("文件写成功！"), std::string::npos);
}

// Command-line words are UTF-8 on every platform; paths made from them keep
// every character (on Windows through the wide file names, whatever the
// ANSI code page), for the list, the package, its pictures and the log.
TEST_F(CopyCommandTest, ChineseFolderNamesOnTheCommandLineAreKept) {
  // The folder is spelled two ways: as UTF-8 text for the command line, and as a path built from
  // the same UTF-8.
  const std::string folderWord = utf8FromPath(m_folder) + "/连衣裙";
  const std::filesystem::path folder = m_folder / pathFromUtf8("连衣裙");
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(listFile(2), folder / pathFromUtf8("清单.txt"));
  EXPECT_EQ(copy({folderWord + "/清单.txt", "-o", folderWord + "/店铺.csv", "--home",
                  utf8FromPath(s_home), "--log", folderWord + "/日志.txt"}),
            kCopySucceeded)
      << m_err.str();
  EXPECT_EQ(
      packageLines(readFile(folder / pathFromUtf8("店铺.csv")), PackageFormat::assistant5).size(),
      2u);
  // The picture folder takes the package name without .csv.
  EXPECT_TRUE(std::filesystem::is_directory(folder / pathFromUtf8("店铺")));
  EXPECT_FALSE(readFile(folder / pathFromUtf8("日志.txt")).empty());
  // The output must echo the Chinese folder name unchanged.
  EXPECT_NE(m_out.str().find("连衣裙"), std::string::npos) << m_out.str();
}

TEST_F(CopyCommandTest, SomeItemsFailingGiveTheirOwnExitCode) {
  const std::filesystem::path package = m_folder / "cli.csv";
  // Two known items plus an unknown id on the command line. Both known items still reach the
  // package, and the exit code is kCopySomeFailed.
  EXPECT_EQ(
      copy({listFile(2).string(), "999999999", "-o", package.string(), "--home", s_home.string()}),
      kCopySomeFailed);
  EXPECT_EQ(packageLines(readFile(package), PackageFormat::assistant5).size(), 2u);
}

// The demo's shop fails some items on purpose to show the failure report;
// the demo did what it set out to do when exactly those failed, and says so.
TEST_F(CopyCommandTest, DemoEndsWithZeroWhenOnlyThePlantedItemsFail) {
  // demo is called through runCommandLine directly, so the streams are cleared here rather than by
  // copy.
  m_out.str("");
  m_err.str("");
  EXPECT_EQ(runCommandLine({"demo", "--out", m_folder.string(), "--quiet"},
                           "/nonexistent/tessaly-cli", m_out, m_err),
            kExitSucceeded)
      << m_out.str() << m_err.str();
  // The summary gives copied and failed counts out of 40. The failed count must be non-zero and
  // must reappear in the demo's closing sentence.
  const std::regex summary("copied (\\d+) of 40 items, (\\d+) failed");
  std::smatch counts;
  const std::string out = m_out.str();
  ASSERT_TRUE(std::regex_search(out, counts, summary)) << out;
  const std::string failed = counts[2].str();
  EXPECT_NE(failed, "0") << "the shop plants failures";
  EXPECT_NE(out.find("demo: the sandbox shop plants missing and empty pictures to show the "
                     "failure report; the " +
                     failed + " items that failed are those, as planned"),
            std::string::npos)
      << out;
  EXPECT_TRUE(std::filesystem::exists(m_folder / "demo" / "tessaly-demo.csv"));
}

// A format without a layout is refused by every command that takes one,
// before anything is queried.
TEST_F(CopyCommandTest, UnknownFormatIsRefusedByEveryCommand) {
  const std::string out = (m_folder / "x.csv").string();
  // Three commands with a bad --format: 45 and 4.0 name no layout, and an empty value is refused
  // as well. Each must exit with kExitUsage and mention --format on standard error.
  const std::vector<std::vector<std::string>> commands = {
      {"copy", listFile(1).string(), "-o", out, "--format", "45", "--home", s_home.string()},
      {"item", "1", "--format", "", "--home", s_home.string()},
      {"demo", "--out", m_folder.string(), "--format", "4.0"},
  };
  for (const auto& args : commands) {
    m_out.str("");
    m_err.str("");
    EXPECT_EQ(runCommandLine(args, "/nonexistent/tessaly-cli", m_out, m_err), kExitUsage)
        << args.front();
    EXPECT_NE(m_err.str().find("--format"), std::string::npos) << m_err.str();
  }
  // No gateway request, no output file and no demo folder, so every refusal came before any work.
  EXPECT_EQ(gatewayRequests(), 0u);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(m_folder / "demo"));
}

TEST_F(CopyCommandTest, RefusedInputsNeverStartARun) {
  const std::string out = (m_folder / "x.csv").string();
  const std::string list = listFile(1).string();
  // Four refusals: a non-numeric percent, format 6, no -o output, and an argument that is not an
  // item the command accepts. Each must be a usage error with no request sent.
  EXPECT_EQ(copy({list, "-o", out, "--percent", "abc", "--home", s_home.string()}),
            kCopyUsageError);
  EXPECT_EQ(copy({list, "-o", out, "--format", "6", "--home", s_home.string()}), kCopyUsageError);
  EXPECT_EQ(copy({list, "--home", s_home.string()}), kCopyUsageError);
  EXPECT_EQ(copy({"no-such-item-word", "-o", out, "--home", s_home.string()}), kCopyUsageError);
  EXPECT_EQ(gatewayRequests(), 0u);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CopyCommandTest, CredentialFileWithoutSetsIsTheStartUpFailure) {
  // A home whose credential file holds no sets. The copy command must refuse it as a usage error
  // before writing anything.
  const std::filesystem::path home = m_folder / "home";
  std::filesystem::create_directories(home / "options");
  std::ofstream(home / "options" / "app3.xml") << "<apps></apps>";
  const std::string out = (m_folder / "x.csv").string();
  EXPECT_EQ(copy({listFile(1).string(), "-o", out, "--home", home.string()}), kCopyUsageError);
  EXPECT_NE(m_err.str().find("copy: no credential set: "), std::string::npos) << m_err.str();
  // Each source tried is a line of its own, not joined by escaped breaks.
  EXPECT_NE(m_err.str().find("\n  "), std::string::npos) << m_err.str();
  EXPECT_EQ(m_err.str().find("\\x0A"), std::string::npos) << m_err.str();
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CopyCommandTest, ItemAddressOnTheCommandLineIsCopied) {
  const CatalogueItem* item = s_server->catalogue().itemsOfShop(1).front();
  const std::filesystem::path package = m_folder / "one.csv";
  // A full item address with extra query fields. The id must come from the id parameter, and
  // column 36 of the format 5 line holds it.
  EXPECT_EQ(copy({"http://" + s_hosts.item + "/item.htm?spm=a1&id=" + item->numIid + "&x=1", "-o",
                  package.string(), "--home", s_home.string()}),
            kCopySucceeded)
      << m_err.str();
  const std::vector<std::string> lines = packageLines(readFile(package), PackageFormat::assistant5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(csvFields(lines[0])[36], item->numIid);
}

TEST_F(CopyCommandTest, ItemCommandShowsTheRecordOrSaysItWasNotRead) {
  const CatalogueItem* item = s_server->catalogue().itemsOfShop(2).front();
  // On success, exit 0 and the record printed with title and num_id lines.
  EXPECT_EQ(runCommandLine({"item", item->numIid, "--home", s_home.string()}, "/x", m_out, m_err),
            0)
      << m_err.str();
  // The title is shown in UTF-8 after escapeMarkup and cleanTitle with no replacements.
  EXPECT_NE(m_out.str().find("title: " + gbkToUtf8(cleanTitle(escapeMarkup(item->title), {}))),
            std::string::npos)
      << m_out.str();
  EXPECT_NE(m_out.str().find("num_id: " + item->numIid + "\n"), std::string::npos);
  m_out.str("");
  // An unknown id exits with 2, prints nothing on standard output, and gives the reason on
  // standard error.
  EXPECT_EQ(runCommandLine({"item", "999999999", "--home", s_home.string()}, "/x", m_out, m_err),
            2);
  EXPECT_EQ(m_out.str(), "");  // no empty record
  EXPECT_NE(m_err.str().find("no such item: 999999999"), std::string::npos) << m_err.str();
}

// Ctrl-C while the maker's server is slow to hand out the credential sets.
struct StartupInterruptCase {
  // The name given to the test case.
  const char* label;
  bool copyCommand;  // otherwise the item command
};

class StartupInterruptTest : public CopyCommandTest,
                             public ::testing::WithParamInterface<StartupInterruptCase> {};

TEST_P(StartupInterruptTest, CtrlCDuringTheCredentialDownloadEndsTheCommandPromptly) {
  const std::filesystem::path home = m_folder / "home";
  ASSERT_TRUE(s_server->writeHome(home));  // hosts only: the sets come from the maker
  const std::string itemId = s_server->catalogue().itemsOfShop(1).front()->numIid;
  const std::filesystem::path package = m_folder / "stopped.csv";
  // The item command is the default. The copy case swaps in an item address and an output file.
  std::vector<std::string> args = {"item", itemId, "--home", home.string()};
  if (GetParam().copyCommand) {
    args = {"copy",   "http://" + s_hosts.item + "/item.htm?id=" + itemId,
            "-o",     package.string(),
            "--home", home.string()};
  }
  // 4 s latency makes the credential download outlast the 300 ms before the simulated Ctrl-C.
  s_server->setLatencyMs(4000);
  const auto started = std::chrono::steady_clock::now();
  // Sets the process interrupt flag from another thread, as a Ctrl-C handler would. The jthread is
  // joined when the scope ends.
  std::jthread ctrlC([] {
    std::this_thread::sleep_for(300ms);
    interruptFlag().store(true);
  });
  const int code = runCommandLine(args, "/x", m_out, m_err);
  const auto took = std::chrono::steady_clock::now() - started;
  s_server->setLatencyMs(0);

  EXPECT_EQ(code, kExitInterrupted) << m_err.str();
  // Under 2 s, well below the 4 s latency, so the command did not wait for the answer.
  EXPECT_LT(took, 2s);
  EXPECT_NE(m_err.str().find("stopped by Ctrl-C while the credential sets were loading"),
            std::string::npos)
      << m_err.str();
  EXPECT_FALSE(std::filesystem::exists(package));
}

INSTANTIATE_TEST_SUITE_P(Commands, StartupInterruptTest,
                         ::testing::Values(StartupInterruptCase{"copy", true},
                                           StartupInterruptCase{"item", false}),
                         testing_support::CaseName());

TEST_F(CopyCommandTest, CtrlCWhileTheGatewayIsSlowEndsTheItemCommandPromptly) {
  const std::filesystem::path home = m_folder / "home";
  ASSERT_TRUE(s_server->writeHome(home));
  // The maker's sets kept locally, so only the gateway is asked.
  const NetResult sets = downloadResult(credentialFileAddress(s_hosts.maker));
  ASSERT_TRUE(sets.ok()) << sets.failure().detail;
  std::ofstream(home / "options" / "app3.xml", std::ios::binary) << sets->body;
  const std::string itemId = s_server->catalogue().itemsOfShop(1).front()->numIid;
  // Only the gateway is slow now. The item command must be cut short by the flag without printing
  // a record.
  s_server->setLatencyMs(4000);
  const auto started = std::chrono::steady_clock::now();
  std::jthread ctrlC([] {
    std::this_thread::sleep_for(300ms);
    interruptFlag().store(true);
  });
  const int code = runCommandLine({"item", itemId, "--home", home.string()}, "/x", m_out, m_err);
  const auto took = std::chrono::steady_clock::now() - started;
  s_server->setLatencyMs(0);

  EXPECT_EQ(code, kExitInterrupted) << m_err.str();
  EXPECT_LT(took, 2s);
  EXPECT_EQ(m_out.str().find("title:"), std::string::npos) << m_out.str();
}

TEST_F(CopyCommandTest, SettingsFileChoosesFormatAndPrice) {
  // Chooses format 4, keep for failed items, and a price adjustment to 200 percent with two
  // decimals. The settings are saved to an options file passed with --options.
  SettingsControls controls;
  controls.format4Selected = true;
  controls.failureItem = FailureListItem::keep;
  controls.priceAdjust = true;
  controls.pricePercent = "200";
  controls.priceDecimals = "2";
  SettingsNumbers numbers;
  const std::filesystem::path settings = m_folder / "options" / "options.ini";
  ASSERT_EQ(saveSettings(settings, controls, numbers), SaveResult::saved);
  const CatalogueItem* item = s_server->catalogue().itemsOfShop(5).front();
  const std::filesystem::path package = m_folder / "set.csv";
  EXPECT_EQ(copy({item->numIid, "-o", package.string(), "--options", settings.string(), "--home",
                  s_home.string()}),
            kCopySucceeded)
      << m_err.str();
  const std::vector<std::string> lines = packageLines(readFile(package), PackageFormat::assistant4);
  ASSERT_EQ(lines.size(), 1u);
  // Column 7 of the format 4 line must be the catalogue price doubled and formatted by numberText;
  // for a price of 10.5 it is numberText(21).
  EXPECT_EQ(csvFields(lines[0])[7], numberText(readNumber(item->price) * 2));
}

TEST_F(CopyCommandTest, EmptyListFileIsRefused) {
  const std::filesystem::path empty = m_folder / "empty.txt";
  // An empty list file must be refused as a usage error saying there are no items.
  std::ofstream(empty) << "";
  EXPECT_EQ(copy({empty.string(), "-o", (m_folder / "x.csv").string(), "--home", s_home.string()}),
            kCopyUsageError);
  EXPECT_NE(m_err.str().find("no items"), std::string::npos);
}

// ---- a run full of faults ------------------------------------------------------

TEST_F(CopySandboxTest, RunFullOfFaultsEndsInTimeAndReportsEveryFailedItem) {
  // Items with whole main pictures and description pictures.
  std::vector<const CatalogueItem*> items;
  // Takes the first four items whose description has an IMG tag and whose main and property
  // pictures are whole, so any failure below comes from the planted condition.
  for (const CatalogueItem& item : s_server->catalogue().items) {
    if (items.size() < 4 && item.desc.find("<IMG") != std::string::npos &&
        withWholePictures({&item}, 1) == 1) {
      items.push_back(&item);
    }
  }
  ASSERT_EQ(items.size(), 4u);
  // Roles: good copies normally, readOnly and full get unwritable description-picture folders,
  // slow gets a dripping picture host, and the unknown id is refused by the gateway.
  const CatalogueItem& good = *items[0];
  const CatalogueItem& readOnly = *items[1];
  const CatalogueItem& full = *items[2];
  const CatalogueItem& slow = *items[3];
  const std::string refusedId = "999999999";
  for (const CatalogueItem* item : items) addItem(*item);
  m_list.append({"unknown", "", "", refusedId});

  const std::filesystem::path package = m_folder / "shop";
  // An item's description-picture folder lies in the package folder, under a name made from its
  // GBK title by descPictureFolder.
  const auto titleFolder = [&](const CatalogueItem& item) {
    return package / pathFromGbk(descPictureFolder(item.title));
  };
  using testing_support::TinyMount;
  // Small file systems are mounted over the two folders, the first with true and the second with
  // false. The test skips when mounting is not possible.
  TinyMount readOnlyMount(titleFolder(readOnly), true);
  TinyMount fullMount(titleFolder(full), false);
  if (!readOnlyMount.mounted() || !fullMount.mounted()) {
    GTEST_SKIP() << "mounting a small file system is not allowed here (root on Linux only)";
  }
  // Fill the small file system to the last byte.
  {
    std::ofstream filler(titleFolder(full) / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    // Writes up to 64 blocks of 1 KiB, flushing each one, and stops at the first failed write.
    for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
  }

  // The slow item's main pictures come from a host that sends one byte a
  // second, under limits short enough for a test.
  const std::string drip =
      "http://" + s_server->hostName("img") + "/fault/drip/gif?bytes=50&ms=1000";
  // Allows 2 s to connect, 2 s idle and 3 s overall, and treats under 1024 bytes per second over 1
  // s as too slow. A drip of one byte a second falls below that.
  constexpr TransferLimits kShortLimits{.connect = 2s,
                                        .idle = 2s,
                                        .deadline = 3s,
                                        .lowSpeedBytesPerSecond = 1024,
                                        .lowSpeedWindow = 1s};
  PipelineNetwork network = networkAccess();
  network.download = [&](std::string_view address, std::stop_token stop) {
    // Only addresses holding /i1/ followed by the slow item's id go to the drip host; all others
    // use the default download.
    const bool slowPicture = address.find("/i1/" + slow.numIid) != std::string_view::npos;
    return slowPicture ? downloadResult(drip, stop, kShortLimits) : downloadResult(address, stop);
  };
  auto step =
      std::make_shared<ItemPipeline>(s_credentials, PipelineHosts{s_hosts.gateway, s_hosts.mall},
                                     m_options, systemClock(), network);

  // The whole run must end within 30 s despite the drip.
  const auto started = std::chrono::steady_clock::now();
  CopyRun run(m_list, m_log, m_options, m_frontEnd);
  ASSERT_EQ(run.start(step), StartResult::started);
  ASSERT_TRUE(run.waitUntilIdle(60s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);

  const CompletionTotals totals = run.lastTotals();
  // Only the good item succeeds; the other four items all fail.
  EXPECT_EQ(totals.successCount, 1);
  EXPECT_EQ(totals.failureCount, 4);
  EXPECT_TRUE(totals.packageWritten);
  // The failure report paths are derived from the package path, and the totals must name the same
  // files.
  const FailureReportPaths report = failureReportPaths(m_values.savePath);
  EXPECT_EQ(totals.failedListPath, report.list);
  EXPECT_EQ(totals.failedLogPath, report.log);

  // The list to run again holds exactly the failed rows.
  const std::string list = readFile(report.list);
  // Rows in the rerun list are matched by ||id||, as in the list file format.
  for (const std::string& id : {readOnly.numIid, full.numIid, slow.numIid, refusedId}) {
    EXPECT_NE(list.find("||" + id + "||"), std::string::npos) << id;
  }
  EXPECT_EQ(list.find("||" + good.numIid + "||"), std::string::npos);

  // Every failed item has a line with its reason.
  const std::string failures = gbkToUtf8(readFile(report.log));
  // True when some line ending in CR LF starts with the id and a tab and also holds the given
  // part.
  const auto lineOf = [&](const std::string& id, const std::string& part) {
    for (std::size_t start = 0, end; (end = failures.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      const std::string line = failures.substr(start, end - start);
      if (line.starts_with(id + "\t") && line.find(part) != std::string::npos) return true;
    }
    return false;
  };
  // The refused id carries its refusal reason, and the slow one a speed message. The two folder
  // cases name their folder path, converted from GBK.
  EXPECT_TRUE(lineOf(refusedId, "接口拒绝查询：")) << failures;
  EXPECT_TRUE(lineOf(slow.numIid, "slower than")) << failures;
  EXPECT_TRUE(lineOf(readOnly.numIid, gbkToUtf8(gbkFromPath(titleFolder(readOnly))))) << failures;
  EXPECT_TRUE(lineOf(full.numIid, gbkToUtf8(gbkFromPath(titleFolder(full))))) << failures;
  EXPECT_EQ(failures.find(good.numIid + "\t"), std::string::npos) << failures;

  // No row names a picture file that is not there.
  const std::string packageText = readFile(m_values.savePath);
  // Every 32-character hex name followed by a colon anywhere in the package must have its .tbi
  // file, and at least one such name must exist.
  const std::regex tbi("([0-9a-f]{32}):");
  int named = 0;
  for (auto it = std::sregex_iterator(packageText.begin(), packageText.end(), tbi);
       it != std::sregex_iterator(); ++it, ++named) {
    EXPECT_TRUE(std::filesystem::exists(package / ((*it)[1].str() + ".tbi"))) << (*it)[1];
  }
  EXPECT_GT(named, 0);
  const std::regex local("file://([^\"]+)");
  for (auto it = std::sregex_iterator(packageText.begin(), packageText.end(), local);
       it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(std::filesystem::exists(pathFromGbk((*it)[1].str()))) << (*it)[1];
  }
}

}  // namespace
}  // namespace tessaly
