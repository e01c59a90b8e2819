// Every kind of failure in the words the user reads: Chinese in the
// failure report's log (as in the window), English on the command line,
// each naming what failed and where before the library's own words.

#include "support/failure_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cli/copy_terminal.h"
#include "copy/failure_report.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using testing_support::FailureWords;
using testing_support::kFailureWords;

TEST(FailureWordsTableTest, EveryKindHasWordsOfItsOwn) {
  std::set<std::string> chinese;
  std::set<std::string> english;
  for (int k = 0; k <= static_cast<int>(kLastFailureKind); ++k) {
    const auto kind = static_cast<FailureKind>(k);
    SCOPED_TRACE(k);
    EXPECT_TRUE(std::any_of(std::begin(kFailureWords), std::end(kFailureWords),
                            [&](const FailureWords& words) { return words.kind == kind; }));
    chinese.insert(chineseKindText(kind));
    english.insert(englishKindText(kind));
  }
  // No kind falls back on another's words.
  EXPECT_EQ(chinese.size(), std::size(kFailureWords));
  EXPECT_EQ(english.size(), std::size(kFailureWords));
}

class FailureWordsTest : public ::testing::TestWithParam<FailureWords> {};

TEST_P(FailureWordsTest, ReportLogIsChineseAndTheCommandLineEnglish) {
  const FailureWords& words = GetParam();
  const Failure failure{words.kind, "gw.localhost:8080", "library words 42"};

  FailureReport report;
  ItemOutcome outcome;
  outcome.failures.push_back(failure);
  report.add({utf8ToGbk("红杯"), "9.90", "", "610000000001"}, outcome);
  const std::string log = gbkToUtf8(report.logText());
  EXPECT_TRUE(log.starts_with(std::string("610000000001\t红杯\t") + words.chinese +
                              "：gw.localhost:8080。"))
      << log;
  EXPECT_TRUE(log.ends_with("（详情：library words 42）\r\n")) << log;

  const std::string line = failedItemLine("610000000001", failure);
  EXPECT_TRUE(line.starts_with(std::string("  failed 610000000001: ") + words.english +
                               ": gw.localhost:8080; "))
      << line;
  EXPECT_TRUE(line.ends_with(" (detail: library words 42)")) << line;
  EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      << "English only: " << line;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailureWordsTest, ::testing::ValuesIn(kFailureWords),
                         testing_support::CaseName());

// An error status is named with its number in both languages.
TEST(FailureWordsStatusTest, HttpStatusCarriesItsNumber) {
  const Failure failure{FailureKind::httpStatus, "http://img.localhost/a.jpg", {}, 404};
  EXPECT_EQ(gbkToUtf8(chineseFailureText(failure)),
            "服务器返回错误 (HTTP 404)：http://img.localhost/a.jpg。"
            "地址可能已失效，或服务器出了问题，请稍后重试");
  EXPECT_EQ(englishFailureText(failure),
            "the server answered with an error (HTTP 404): http://img.localhost/a.jpg; the "
            "address may be gone or the server in trouble; try again later");
}

// The status of an answer that failed for another reason (too large, cut
// off) is no part of what the user reads.
TEST(FailureWordsStatusTest, OtherKindsLeaveTheStatusOut) {
  const Failure failure{FailureKind::tooLarge, "http://img.localhost/a.jpg", "big", 200};
  EXPECT_EQ(gbkToUtf8(chineseFailureText(failure)),
            "数据过大：http://img.localhost/a.jpg。已放弃，请手动处理这个宝贝（详情：big）");
  EXPECT_EQ(englishFailureText(failure),
            "answer too large: http://img.localhost/a.jpg; abandoned; handle this item by hand "
            "(detail: big)");
}

}  // namespace
}  // namespace tessaly
