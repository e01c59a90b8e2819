/*
 * Tests readRetryPlan, which reads a package CSV together with the failure report's list beside it
 * and plans a new copy of the failed items, and writeRetryJournal, which stores that plan as a run
 * journal. Helpers build rows through packageLayout and write a failure list from item ids. The
 * plan test runs for both package formats; each refused case damages one part of an otherwise
 * valid package and checks how the problem text ends.
 */
#include "copy/retry_in_place.h"

#include <gtest/gtest.h>

#include <fstream>

#include "copy/failure_report.h"
#include "copy/package_file.h"
#include "copy/package_layout.h"
#include "copy_test_support.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using copy_testing::TempFolder;
using copy_testing::titledRecord;

// Truncating makes each call replace the whole file, and binary mode keeps the rows' CRLF endings
// unchanged.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The row the layout writes for a titled record with this id, after replaceMarkers, so it matches
// byte for byte what a package holds.
std::string fileRow(const std::string& id, PackageFormat format) {
  return replaceMarkers(
      packageLayout(format).row(titledRecord("item " + id, id), "detail.localhost").text);
}

// Writes the failure report's list naming `ids` beside `package`.
void writeFailedList(const std::filesystem::path& package, const std::vector<std::string>& ids) {
  // Each id gets one failure of kind other, which is enough for the report to list the item.
  FailureReport report;
  for (const std::string& id : ids) {
    ItemOutcome outcome;
    outcome.failures = {Failure{FailureKind::other, "", "failed"}};
    report.add({"item " + id, "", "", id}, outcome);
  }
  // The list goes to the path failureReportPaths derives from the package, where readRetryPlan
  // looks for it.
  writeBytes(failureReportPaths(package).list, report.listText());
}

class RetryPlanFormatTest : public ::testing::TestWithParam<PackageFormat> {};

// The package's rows that did not fail are kept byte for byte, in order;
// a failed item's old row goes; the failed items follow in the list's order.
TEST_P(RetryPlanFormatTest, KeptRowsThenTheFailedItems) {
  const PackageFormat format = GetParam();
  TempFolder temp("retry-plan");
  const std::filesystem::path package = temp.path() / "shop.csv";
  writeBytes(package, packageLayout(format).header + fileRow("1001", format) +
                          fileRow("1002", format) + fileRow("1003", format));
  // 1004 is absent from the package and 1002 is in it; the list order 1004, 1002 is the order the
  // retried items must take.
  writeFailedList(package, {"1004", "1002"});

  std::string problem;
  const std::optional<RetryPlan> plan = readRetryPlan(package, problem);
  ASSERT_TRUE(plan) << problem;
  EXPECT_EQ(plan->format, format);
  std::vector<std::string> ids;
  for (const ItemListRow& row : plan->rows) ids.push_back(row.id);
  // 1001 and 1003 keep their file order, 1002's old row is gone, and 1004 and 1002 follow in the
  // list's order.
  EXPECT_EQ(ids, (std::vector<std::string>{"1001", "1003", "1004", "1002"}));
  // Counts the ids in the failure list (2), not the rows in the plan (4).
  EXPECT_EQ(plan->failedCount, 2u);
  ASSERT_EQ(plan->kept.size(), 2u);
  EXPECT_EQ(plan->kept[0].row, fileRow("1001", format));
  EXPECT_EQ(plan->kept[1].row, fileRow("1003", format));
  // A kept row carries no failures, since the failure list did not name it.
  EXPECT_TRUE(plan->kept[1].failures.empty());

  CopyOptionValues values;
  values.packageFormat = format;
  // The options passed must use the plan's format, since the journal's definition records it.
  ASSERT_TRUE(writeRetryJournal(*plan, package, MemoryCopyOptions(values), problem)) << problem;
  const std::optional<JournalContents> journal = readJournal(journalPath(package), problem);
  ASSERT_TRUE(journal) << problem;
  // The kept rows come back as finished journal items, and the definition holds the plan's whole
  // id order, the retried items included.
  EXPECT_EQ(journal->items, plan->kept);
  EXPECT_EQ(journal->definition.itemIds, ids);
  EXPECT_EQ(journal->definition.format, format);
}

INSTANTIATE_TEST_SUITE_P(Formats, RetryPlanFormatTest,
                         ::testing::Values(PackageFormat::assistant4, PackageFormat::assistant5));

// prepare changes the valid package before it is read; problem is matched with ends_with because
// the message begins with a path inside the temporary folder.
struct RefusedPlanCase {
  std::string label;
  std::function<void(const std::filesystem::path& package)> prepare;
  std::string problem;  // the end of the refusal
};

class RetryPlanRefusedTest : public ::testing::TestWithParam<RefusedPlanCase> {};

TEST_P(RetryPlanRefusedTest, SaysWhyThereIsNothingToRetry) {
  TempFolder temp("retry-refused");
  const std::filesystem::path package = temp.path() / "shop.csv";
  const PackageFormat format = PackageFormat::assistant5;
  // The baseline is valid: a header, item 1001, and a failure list naming 1002, so any refusal
  // comes from the case's change.
  writeBytes(package, packageLayout(format).header + fileRow("1001", format));
  writeFailedList(package, {"1002"});
  GetParam().prepare(package);
  std::string problem;
  EXPECT_FALSE(readRetryPlan(package, problem));
  EXPECT_TRUE(problem.ends_with(GetParam().problem)) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetryPlanRefusedTest,
    ::testing::Values(RefusedPlanCase{"no_failure_report",
                                      [](const std::filesystem::path& package) {
                                        // The expected message names shop-failed.txt, the list's
                                        // file name that failureReportPaths derives from shop.csv.
                                        std::filesystem::remove(failureReportPaths(package).list);
                                      },
                                      "shop-failed.txt): no failed item to copy again"},
                      RefusedPlanCase{"empty_failure_report",
                                      [](const std::filesystem::path& package) {
                                        // A list that exists but names no item is refused
                                        // differently from a missing list.
                                        writeFailedList(package, {});
                                      },
                                      "shop-failed.txt lists no item"},
                      RefusedPlanCase{"unknown_header",
                                      [](const std::filesystem::path& package) {
                                        // Replacing the whole package with an unknown header
                                        // refuses the plan before any row is read.
                                        writeBytes(package, "title,price\r\n");
                                      },
                                      "has no header of a known format"},
                      RefusedPlanCase{"row_without_item_id",
                                      [](const std::filesystem::path& package) {
                                        // Appending a single row without an item id is enough to
                                        // refuse the whole plan.
                                        std::ofstream(package, std::ios::binary | std::ios::app)
                                            << "x,y\r\n";
                                      },
                                      "holds no readable item id"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
