/*
 * Tests that drive ItemPipeline workers against a fake PipelineNetwork: fetch answers the gateway
 * queries with item XML, a refusal, an empty body or a failure, and download answers picture
 * transfers. Each test builds a pipeline from credential sets, two host names, options and a
 * clock, starts a worker with beginWorker and calls processItem with an ItemTask. The returned row
 * and failures, the keys each query used, the number of fetches and downloads, and the exact log
 * bodies are then checked. The cases cover credential rotation on refusal, line order and spacing,
 * id checks before any query, failure kinds and wording, and a stopped run.
 */
#include "copy/item_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "copy/package_row.h"
#include "copy_test_support.h"
#include "net/network_policy.h"
#include "support/case_name.h"
#include "support/failure_words.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using copy_testing::logBodies;
using copy_testing::TempFolder;

// Reads the value after app_key= up to the next '&' or the end; for app_key=B&num_iid=2 it gives
// B. The address must contain app_key=.
std::string keyOf(const std::string& address) {
  const std::size_t at = address.find("app_key=") + 8;
  return address.substr(at, address.find('&', at) - at);
}

// Reads num_iid= the same way; when no '&' follows, find gives npos and substr takes the rest of
// the address.
std::string idOf(const std::string& address) {
  const std::size_t at = address.find("num_iid=") + 8;
  return address.substr(at, address.find('&', at) - at);
}

// An answer with title Cup followed by the id, a price and an escaped description but no pictures,
// so processing it downloads nothing.
std::string itemAnswer(const std::string& id) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>Cup " + id +
         "</title><price>10.00</price><desc>&lt;p&gt;hi&lt;/p&gt;</desc></item></"
         "item_get_response>";
}

// An error answer; fetch returns it for the refused key/item pairs of the rotation cases.
const std::string kRefusal =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><error_response><code>25</code>"
    "<msg>Invalid signature</msg></error_response>";

// One worker's surroundings: a package folder, a clock, the log and the run.
struct PipelinePlace {
  // Members are built in order, so options reads temp's path after temp exists; the structured
  // bindings in the tests rely on these five members in this order.
  explicit PipelinePlace(const char* name) : temp(name) {}
  // Only the save path is set, to p.csv inside the temporary folder.
  CopyOptionValues optionValues() const {
    CopyOptionValues values;
    values.savePath = temp.path() / "p.csv";
    return values;
  }

  TempFolder temp;
  ManualClock clock;
  OperationLog log{clock};
  RunScope scope{log};
  MemoryCopyOptions options{optionValues()};
};

struct RotationCase {
  std::string label;
  std::vector<std::string> keys;          // the credential sets, by app key
  std::set<std::string> refusedQueries;   // "key/item" pairs the gateway refuses
  std::vector<std::string> items;         // processed in turn by one worker
  std::vector<std::string> expectedKeys;  // key of every query, in order
  std::vector<bool> expectedRows;         // per item: a row came back
  std::size_t expectedTryNext = 0;        // L2 lines
  std::size_t expectedAllFailed = 0;      // L3 lines
};

class ItemPipelineRotationTest : public ::testing::TestWithParam<RotationCase> {};

// One worker processes the items in turn and the key of every query is recorded. In
// refusals_move_on_until_a_set_answers item 1 goes to A; item 2 is refused by B and by C, each
// refusal logging one try-next line, and answered by A; item 3 goes to B: keys A, B, C, A, B and
// two try-next lines.
TEST_P(ItemPipelineRotationTest, QueriesRotateThroughSetsAndLog) {
  const RotationCase& c = GetParam();
  PipelinePlace place("pipeline");
  auto& [temp, clock, log, scope, options] = place;

  std::vector<CredentialSet> sets;
  for (const std::string& key : c.keys) sets.push_back({key, "secret-" + key});
  std::vector<std::string> queried;
  PipelineNetwork network;
  network.fetch = [&](const std::string& address, std::stop_token) -> NetResult {
    queried.push_back(keyOf(address));
    // An empty answer gives no row, yet empty_answer_is_no_refusal shows it logs no try-next line
    // and the next item is simply asked with B.
    if (idOf(address) == "404") return NetAnswer{};  // the item whose query gets no bytes
    return NetAnswer{c.refusedQueries.contains(keyOf(address) + "/" + idOf(address))
                         ? kRefusal
                         : itemAnswer(idOf(address))};
  };
  network.download = [](std::string_view, std::stop_token) { return NetAnswer{}; };
  ItemPipeline pipeline(CredentialList(sets), {"gw.localhost", "detail.localhost"}, options, clock,
                        network);
  // Worker number 1 matches task.workerNumber and the worker number in the expected log lines.
  auto worker = pipeline.beginWorker(1, scope);

  std::vector<bool> rows;
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    ItemTask task;
    task.workerNumber = 1;
    task.row = static_cast<int>(i + 1);
    task.totalRows = static_cast<int>(c.items.size());
    task.itemId = c.items[i];
    task.packageFolder = temp.path() / "p";
    const std::optional<std::string> row = worker->processItem(task).row;
    rows.push_back(row.has_value());
    if (row) {
      // A row starts with the title from itemAnswer between |*| marks.
      EXPECT_TRUE(row->starts_with("|*|Cup " + c.items[i] + "|*|,")) << *row;
    }
  }
  EXPECT_EQ(queried, c.expectedKeys);
  EXPECT_EQ(rows, c.expectedRows);

  const auto lines = logBodies(log, clock.now());
  // Counts log bodies equal to the given text exactly.
  auto count = [&](const std::string& text) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
  };
  EXPECT_EQ(count("线程：1  通过当前App参数调用'淘宝官方接口'失败！正在尝试下一组App"),
            c.expectedTryNext);
  EXPECT_EQ(
      count(
          "线程：1 ####################淘宝接口忙,请点'暂停'按钮，停五分钟后点'继续'按钮接着处理"),
      c.expectedAllFailed);
}

// In every_set_refuses_an_unknown_item item 9 is refused by A, then B, then A again, which ends it
// with one all-failed line after two try-next lines, and item 1 is then asked with A; with the
// single set of one_set_refused_twice_gives_up_then_starts_over, A's two refusals give one
// try-next line and then the all-failed line.
INSTANTIATE_TEST_SUITE_P(Sets, ItemPipelineRotationTest,
                         ::testing::Values(RotationCase{"three_sets_no_refusals_take_turns",
                                                        {"A", "B", "C"},
                                                        {},
                                                        {"1", "2", "3", "4", "5"},
                                                        {"A", "B", "C", "A", "B"},
                                                        {true, true, true, true, true},
                                                        0,
                                                        0},
                                           RotationCase{"refusals_move_on_until_a_set_answers",
                                                        {"A", "B", "C"},
                                                        {"B/2", "C/2"},
                                                        {"1", "2", "3"},
                                                        {"A", "B", "C", "A", "B"},
                                                        {true, true, true},
                                                        2,
                                                        0},
                                           RotationCase{
                                               "one_set_refused_twice_gives_up_then_starts_over",
                                               {"A"},
                                               {"A/1"},
                                               {"1", "2"},
                                               {"A", "A", "A"},
                                               {false, true},
                                               1,
                                               1},
                                           RotationCase{"every_set_refuses_an_unknown_item",
                                                        {"A", "B"},
                                                        {"A/9", "B/9"},
                                                        {"9", "1"},
                                                        {"A", "B", "A", "A"},
                                                        {false, true},
                                                        2,
                                                        1},
                                           RotationCase{"empty_answer_is_no_refusal",
                                                        {"A", "B"},
                                                        {},
                                                        {"404", "1"},
                                                        {"A", "B"},
                                                        {false, true},
                                                        0,
                                                        0}),
                         testing_support::CaseName());

// Every line for worker 3, row 4 of 9, is compared exactly, spaces included; the picture lines
// carry no worker prefix.
TEST(ItemPipelineLogTest, ItemLinesInOrderWithTheirSpacing) {
  PipelinePlace place("pipeline-log");
  auto& [temp, clock, log, scope, options] = place;
  PipelineNetwork network;
  network.fetch = [](const std::string& address, std::stop_token) {
    return NetAnswer{itemAnswer(idOf(address))};
  };
  // Downloads answer empty; itemAnswer lists no pictures anyway.
  network.download = [](std::string_view, std::stop_token) { return NetAnswer{}; };
  ItemPipeline pipeline(CredentialList(std::vector<CredentialSet>{{"A", "a"}}),
                        {"gw.localhost", "detail.localhost"}, options, clock, network);
  auto worker = pipeline.beginWorker(3, scope);
  ItemTask task;
  task.workerNumber = 3;
  task.row = 4;
  task.totalRows = 9;
  task.itemId = "7";
  task.packageFolder = temp.path() / "p";
  ASSERT_TRUE(worker->processItem(task).row.has_value());
  EXPECT_EQ(logBodies(log, clock.now()), (std::vector<std::string>{
                                             "线程：3  开始获取 第：4/9 个宝贝   基本信息！",
                                             "线程：3  获取成功 第：4/9 个宝贝   基本信息！",
                                             "线程：3  开始获取 第：4/9  个宝贝   描述信息！",
                                             "线程：3  成功获取 第：4/9  个宝贝   描述信息！",
                                             "  开始下载 第：4/9  个宝贝   宝贝主图数据！",
                                             "  下载完毕 第：4/9  个宝贝   宝贝主图数据！",
                                             "  开始下载 第：4/9  个宝贝   销售属性图片数据！",
                                             "  下载完毕 第：4/9  个宝贝   销售属性图片数据！",
                                         }));
}

// A one-set pipeline whose queries are counted and always answered.
class CountedQueryTest {
 protected:
  PipelineNetwork countedNetwork() {
    PipelineNetwork network;
    network.fetch = [this](const std::string& address, std::stop_token) {
      ++m_fetches;
      return NetAnswer{itemAnswer(idOf(address))};
    };
    network.download = [](std::string_view, std::stop_token) { return NetAnswer{}; };
    return network;
  }

  TempFolder m_temp{"pipeline-counted"};
  ManualClock m_clock;
  OperationLog m_log{m_clock};
  RunScope m_scope{m_log};
  MemoryCopyOptions m_options;
  int m_fetches = 0;
  ItemPipeline m_pipeline{CredentialList(std::vector<CredentialSet>{{"A", "a"}}),
                          {"gw.localhost", ""},
                          m_options,
                          m_clock,
                          countedNetwork()};
};

// Ids that are not all digits: nothing is sent, and a line names the row.
class ItemPipelineIdTest : public CountedQueryTest, public ::testing::TestWithParam<const char*> {};

// The id check comes before any query: fetch never runs and the only log line names worker 2, row
// 3 of 7 and the id as given.
TEST_P(ItemPipelineIdTest, IdThatIsNotDigitsIsRefusedBeforeAnyQuery) {
  auto worker = m_pipeline.beginWorker(2, m_scope);
  ItemTask task;
  task.workerNumber = 2;
  task.row = 3;
  task.totalRows = 7;
  task.itemId = GetParam();
  EXPECT_FALSE(worker->processItem(task).row.has_value());
  EXPECT_EQ(m_fetches, 0);
  EXPECT_EQ(logBodies(m_log, m_clock.now()),
            std::vector<std::string>{"线程：2  第：3/7 个宝贝的ID不是数字，不查询，已跳过：" +
                                     std::string(GetParam())});
}

// Ids with '&', '#', '|', a leading space, no characters at all, or a trailing letter.
INSTANTIATE_TEST_SUITE_P(Ids, ItemPipelineIdTest,
                         ::testing::Values("5201&fields=x", "5201#top", "52||01", " 5201", "",
                                           "5201a"));

// reply is what every fetch returns; kind, status and detail are the expected failure, detail
// being compared after conversion from GBK.
struct FailureCase {
  const char* label;
  NetResult reply;
  FailureKind kind;
  long status;
  std::string detail;  // UTF-8
};

class ItemPipelineFailureTest : public ::testing::TestWithParam<FailureCase> {};

// An item that gives no row says why in words that are true of it, and
// leaves no picture behind: none is even fetched.
TEST_P(ItemPipelineFailureTest, SaysWhyAndFetchesNoPicture) {
  PipelinePlace place("pipeline-failure");
  auto& [temp, clock, log, scope, options] = place;
  int downloads = 0;
  PipelineNetwork network;
  network.fetch = [&](const std::string&, std::stop_token) { return GetParam().reply; };
  // Counts downloads and answers with GIF bytes, so any picture fetch would show up here.
  network.download = [&](std::string_view, std::stop_token) {
    ++downloads;
    return NetAnswer{"GIF89a", 200};
  };
  ItemPipeline pipeline(CredentialList(std::vector<CredentialSet>{{"A", "a"}}),
                        {"gw.localhost", "detail.localhost"}, options, clock, network);
  auto worker = pipeline.beginWorker(1, scope);
  ItemTask task;
  task.itemId = "7";
  task.packageFolder = temp.path() / "p";
  const ItemOutcome outcome = worker->processItem(task);
  EXPECT_FALSE(outcome.row.has_value());
  ASSERT_EQ(outcome.failures.size(), 1u);
  const Failure& failure = outcome.failures.front();
  EXPECT_EQ(failure.kind, GetParam().kind);
  EXPECT_EQ(failure.status, GetParam().status);
  EXPECT_EQ(gbkToUtf8(failure.detail), GetParam().detail);
  EXPECT_EQ(downloads, 0);
  // No package folder is created for an item that gives no row.
  EXPECT_FALSE(std::filesystem::exists(task.packageFolder));
}

// One main and one property picture, so each failing answer still names pictures that could have
// been fetched.
const std::string kPictures =
    "<item_imgs><item_img><url>http://img.localhost/a.jpg</url></item_img></item_imgs>"
    "<prop_imgs><prop_img><url>http://img.localhost/b.jpg</url></prop_img></prop_imgs>";

// Adds kMaxAnswerElements empty elements to the root, item, title and picture elements, so the
// answer has more elements than that limit.
std::string manyElements() {
  std::string answer = "<item_get_response><item><title>Cup</title>" + kPictures;
  for (std::size_t i = 0; i < kMaxAnswerElements; ++i) answer += "<b/>";
  return answer + "</item></item_get_response>";
}

// no_title lacks a title under status 200; error_status has a title but status 500, which the
// failure keeps; answer_too_large expects its detail to name the element limit.
INSTANTIATE_TEST_SUITE_P(
    Failures, ItemPipelineFailureTest,
    testing::Values(FailureCase{"no_title",
                                NetAnswer{"<item_get_response><item>" + kPictures +
                                              "</item></item_get_response>",
                                          200},
                                FailureKind::noTitle, 0, ""},
                    FailureCase{"error_status",
                                NetAnswer{"<item_get_response><item><title>Cup</title>" +
                                              kPictures + "</item></item_get_response>",
                                          500},
                                FailureKind::httpStatus, 500, ""},
                    FailureCase{"answer_too_large", NetAnswer{manyElements(), 200},
                                FailureKind::tooLarge, 0, "接口应答过大：元素多于200000个"}),
    testing_support::CaseName());

// A query that got no answer says in the operation log, in the user's
// words, what failed and where, with the library's words after them.
struct UnansweredCase {
  const char* label;
  FailureKind kind;
};

class ItemPipelineUnansweredTest : public ::testing::TestWithParam<UnansweredCase> {};

// Looks up the Chinese and English words for the kind, failing at once if the table has none. The
// gateway host, port included, must follow the words in both the log line and the English text,
// and the library's detail must close each.
TEST_P(ItemPipelineUnansweredTest, LogLineNamesTheKindTheGatewayAndTheDetail) {
  const UnansweredCase& c = GetParam();
  const auto words = std::find_if(std::begin(testing_support::kFailureWords),
                                  std::end(testing_support::kFailureWords),
                                  [&](const auto& w) { return w.kind == c.kind; });
  ASSERT_NE(words, std::end(testing_support::kFailureWords));
  PipelinePlace place("pipeline-unanswered");
  auto& [temp, clock, log, scope, options] = place;
  PipelineNetwork network;
  // Every query fails the same way, so no row can come.
  network.fetch = [&](const std::string&, std::stop_token) {
    return NetResult(Failure{c.kind, {}, "library words 42"});
  };
  network.download = [](std::string_view, std::stop_token) { return NetAnswer{}; };
  ItemPipeline pipeline(CredentialList(std::vector<CredentialSet>{{"A", "a"}}),
                        {"gw.localhost:8080", "detail.localhost"}, options, clock, network);
  auto worker = pipeline.beginWorker(1, scope);
  ItemTask task;
  task.itemId = "7";
  task.row = 2;
  task.totalRows = 5;
  task.packageFolder = temp.path() / "p";
  const ItemOutcome outcome = worker->processItem(task);
  ASSERT_FALSE(outcome.row.has_value());
  ASSERT_FALSE(outcome.failures.empty());
  EXPECT_EQ(outcome.failures.front().kind, c.kind);

  // Worker 1 and row 2 of 5 open the line; only its start and its end are checked.
  const std::string expected =
      std::string("线程：1  第：2/5 个宝贝读取失败：") + words->chinese + "：gw.localhost:8080。";
  const std::vector<std::string> lines = logBodies(log, clock.now());
  const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& text) {
    return text.starts_with(expected);
  });
  ASSERT_NE(line, lines.end()) << expected;
  EXPECT_TRUE(line->ends_with("（详情：library words 42）")) << *line;
  const std::string english = englishFailureText(outcome.failures.front());
  EXPECT_TRUE(english.starts_with(std::string(words->english) + ": gw.localhost:8080; "))
      << english;
  EXPECT_TRUE(english.ends_with(" (detail: library words 42)")) << english;
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, ItemPipelineUnansweredTest,
    testing::Values(UnansweredCase{"refused", FailureKind::connectionRefused},
                    UnansweredCase{"name_not_resolved", FailureKind::nameNotResolved},
                    UnansweredCase{"timed_out", FailureKind::timedOut},
                    UnansweredCase{"too_slow", FailureKind::tooSlow},
                    UnansweredCase{"tls", FailureKind::tls},
                    UnansweredCase{"connection_lost", FailureKind::connectionLost},
                    UnansweredCase{"too_large", FailureKind::tooLarge},
                    UnansweredCase{"broken", FailureKind::other}),
    testing_support::CaseName());

// CountedQueryTest together with a plain gtest base.
class ItemPipelineStopTest : public CountedQueryTest, public ::testing::Test {};

// Stopping the run before processItem means no query is sent, no row comes back and not a single
// log line is written.
TEST_F(ItemPipelineStopTest, StoppedRunSendsNothingAndReturnsNoRow) {
  auto worker = m_pipeline.beginWorker(1, m_scope);
  m_scope.stop();
  ItemTask task;
  task.itemId = "1";
  EXPECT_FALSE(worker->processItem(task).row.has_value());
  EXPECT_EQ(m_fetches, 0);
  EXPECT_TRUE(m_log.lines().empty());
}

}  // namespace
}  // namespace tessaly
