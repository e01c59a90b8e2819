/*
 * Checks the failure-reasons label of a completion window built straight from hand-made
 * CompletionTotals. There is one parameterized case per failure kind in kFailureWords, one case
 * for order and the five-line cap, and one run with no failures.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/completion_window.h"
#include "app/qt_text.h"
#include "support/case_name.h"
#include "support/failure_words.h"
#include "text/code_page.h"

namespace tessaly::gui_test {
namespace {

using testing_support::FailureWords;
using testing_support::kFailureWords;

// The id is `n` added to a fixed base, so n = 1 gives "610000000001" and each item in a test gets
// a distinct id.
FailedItem failedItem(int n, FailureKind kind) {
  const std::string id = std::to_string(610000000000 + n);
  return {{"item", "", "", id}, "item", {{kind, "gw.localhost:1", "library words"}}};
}

QString reasonsShown(const CompletionWindow& window) {
  const auto* label = window.findChild<QLabel*>(QStringLiteral("failureReasons"));
  // A missing label gives an empty string, so the comparison fails rather than dereferencing null.
  return label ? label->text() : QString();
}

// The completion window names each kind of failure in Chinese with the
// number of items it explains.
class CompletionReasonTest : public ::testing::TestWithParam<FailureWords> {};

TEST_P(CompletionReasonTest, ReasonIsNamedWithItsCount) {
  CompletionTotals totals;
  totals.totalRows = 3;
  totals.failureCount = 2;
  totals.failedItems = {failedItem(1, GetParam().kind), failedItem(2, GetParam().kind)};
  const CompletionWindow window(totals);
  EXPECT_EQ(reasonsShown(window),
            QString::fromUtf8("失败原因：\n  %1：2 个").arg(QString::fromUtf8(GetParam().chinese)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompletionReasonTest, ::testing::ValuesIn(kFailureWords),
                         testing_support::CaseName());

TEST(CompletionReasonsTest, MainReasonsComeFirstAndOnlyTheFirstFiveShow) {
  CompletionTotals totals;
  // These are ten failures over seven kinds: hostDown three times, connectionRefused twice and
  // five kinds once each, so the groups count 3, 2, then five ties at 1.
  const FailureKind kinds[] = {FailureKind::tooSlow,           FailureKind::connectionRefused,
                               FailureKind::connectionRefused, FailureKind::hostDown,
                               FailureKind::hostDown,          FailureKind::hostDown,
                               FailureKind::notPicture,        FailureKind::diskFull,
                               FailureKind::readOnly,          FailureKind::tls};
  int n = 0;
  for (const FailureKind kind : kinds) totals.failedItems.push_back(failedItem(++n, kind));
  totals.failureCount = n;
  const CompletionWindow window(totals);
  const QStringList lines = reasonsShown(window).split(QLatin1Char('\n'));
  // One header line plus five reason lines, so two of the seven kinds are dropped.
  ASSERT_EQ(lines.size(), 6) << reasonsShown(window).toStdString();
  EXPECT_EQ(lines[1], text("  未复制：接口服务器无法连接，复制已提前结束：3 个"));
  EXPECT_EQ(lines[2], text("  无法连接服务器：2 个"));
  // Only the count is checked, because the order among the five single failures is not pinned.
  EXPECT_TRUE(lines[3].endsWith(text("：1 个"))) << lines[3].toStdString();
}

TEST(CompletionReasonsTest, RunWithoutFailuresShowsNoReasons) {
  CompletionTotals totals;
  totals.totalRows = 2;
  totals.successCount = 2;
  const CompletionWindow window(totals);
  // With no failures the label is not created at all, not just left empty.
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("failureReasons")), nullptr);
}

}  // namespace
}  // namespace tessaly::gui_test
