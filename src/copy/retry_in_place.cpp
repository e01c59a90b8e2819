/*
 * Builds a retry of a package's failed items from the package and its failure-report list, then
 * seeds a run journal so that an ordinary resumed run copies only those items. readRetryPlan reads
 * the whole package, finds its layout by header and splits the rest into records. Each record
 * whose item id is not on the failure list is kept as an exact byte slice. writeRetryJournal
 * writes the run definition and then one item record for each kept row.
 */
#include "copy/retry_in_place.h"

#include <fstream>
#include <iterator>
#include <unordered_set>

#include "collect/list_file.h"
#include "copy/failure_report.h"
#include "copy/package_check_reader.h"
#include "copy/package_layout.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// Rows of no more than this many bytes are kept (the package check's limit
// is far above any row a run writes).
constexpr std::size_t kLongestRow = 64 * 1024 * 1024;

std::string shown(const std::filesystem::path& path) { return utf8FromPath(path); }

}  // namespace

std::optional<RetryPlan> readRetryPlan(const std::filesystem::path& packagePath,
                                       std::string& problem) {
  const std::filesystem::path failedList = failureReportPaths(packagePath).list;
  std::error_code code;
  if (!std::filesystem::is_regular_file(failedList, code)) {
    problem = shown(packagePath) + " has no failure report (" + shown(failedList) +
              "): no failed item to copy again";
    return std::nullopt;
  }
  const Result<ListFileRows> failed = importListFile(failedList);
  // A list with any refused row is turned down as a whole; only a failed import carries a detail
  // to show.
  if (!failed || !failed->refused.empty()) {
    problem = shown(failedList) + " cannot be read" +
              (failed ? std::string() : ": " + gbkToUtf8(failed.failure().detail));
    return std::nullopt;
  }
  std::ifstream in(packagePath, std::ios::binary);
  if (!in) {
    problem = "the package " + shown(packagePath) + " cannot be read";
    return std::nullopt;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const PackageLayout* layout = nullptr;
  // Every format is tried, and the last one whose header starts the bytes is taken.
  for (PackageFormat format : kPackageFormats)
    if (bytes.starts_with(packageLayout(format).header)) layout = &packageLayout(format);
  if (!layout) {
    problem = "the package " + shown(packagePath) + " has no header of a known format";
    return std::nullopt;
  }

  RetryPlan plan;
  plan.format = layout->format;
  std::unordered_set<std::string> failedIds;
  for (const ItemListRow& row : failed->rows) failedIds.insert(row.id);
  // Each record's bytes run from its offset to the next one's.
  struct Found {
    std::uint64_t offset;
    std::string id;
    std::string title;
    bool broken;
  };
  std::vector<Found> found;
  // The callback keeps each record's offset, its item-id field, field 0 as the title, and whether
  // the reader flagged it in any way.
  PackageRecordReader reader(layout->numIdColumn + 1, kLongestRow, [&](const PackageRecord& r) {
    found.push_back({r.offset, std::string(r.field(layout->numIdColumn)), std::string(r.field(0)),
                     r.truncated || r.tooLong || r.badQuoting || r.bareLineBreak});
  });
  // Reading begins after the header, so the offsets reported index the whole file's bytes, as the
  // slices below need.
  reader.startAt(1, layout->header.size());
  reader.feed(std::string_view(bytes).substr(layout->header.size()));
  reader.finish();
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& row = found[i];
    // One broken or id-less row refuses the whole plan.
    if (row.broken || row.id.empty()) {
      problem = "row " + std::to_string(i + 1) + " of the package " + shown(packagePath) +
                " holds no readable item id";
      return std::nullopt;
    }
    if (failedIds.contains(row.id)) continue;
    // The last record runs to the end of the file: offsets 40 and 95 in a 150-byte file give two
    // 55-byte slices.
    const std::uint64_t end = i + 1 < found.size() ? found[i + 1].offset : bytes.size();
    // Kept items carry no failures and no pictures.
    plan.kept.push_back({row.id, bytes.substr(row.offset, end - row.offset), row.title, {}, {}});
    plan.rows.push_back({row.title, "", "", row.id});
  }
  // The failed rows go last, as the list holds them; their old rows in the package were skipped
  // above.
  plan.rows.insert(plan.rows.end(), failed->rows.begin(), failed->rows.end());
  plan.failedCount = failed->rows.size();
  // This check comes after the package is read, so a package problem is reported first.
  if (plan.failedCount == 0) {
    problem = shown(failedList) + " lists no item";
    return std::nullopt;
  }
  return plan;
}

bool writeRetryJournal(const RetryPlan& plan, const std::filesystem::path& packagePath,
                       const CopyOptions& options, std::string& problem) {
  std::unique_ptr<RunJournal> journal = RunJournal::begin(
      journalPath(packagePath), runDefinition(plan.rows, options), openJournalFile, problem);
  if (!journal) return false;
  for (const JournalItem& item : plan.kept) {
    // A failed append keeps its error in the journal, and the flush below then returns false with
    // it.
    if (!journal->recordItem(item)) break;
  }
  if (journal->flush()) return true;
  problem = journal->error();
  // A journal that did not fully reach the disk is deleted, so it cannot be resumed as if it held
  // every kept row.
  journal->remove();
  return false;
}

}  // namespace tessaly
