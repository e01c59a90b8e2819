/*
 * Gathers a run's failed items under a mutex and turns them into two files named after the
 * package: the failed rows as a list file and a tab-separated log. Workers call add as items end,
 * and addLater merges failures found afterwards into the entry with the same id.
 * PendingFailureReport writes both texts into pending files when it is built, and commit puts both
 * in place or neither.
 */
#include "copy/failure_report.h"

#include <algorithm>
#include <map>

#include "shared/list_file_text.h"
#include "text/code_page.h"

namespace tessaly {

FailureReportPaths failureReportPaths(const std::filesystem::path& packagePath) {
  // Keeps the directory and drops the extension, so "out/pack.zip" gives "out/pack-failed.txt" and
  // "out/pack-failed.log"; each path is copied because += appends to it in place.
  const std::filesystem::path stem = packagePath.parent_path() / packagePath.stem();
  return {std::filesystem::path(stem) += "-failed.txt",
          std::filesystem::path(stem) += "-failed.log"};
}

void FailureReport::add(const ItemListRow& row, const ItemOutcome& outcome) {
  if (outcome.succeeded()) return;
  // When the step gave no title, the row's name stands in for it.
  FailedItem item{row, outcome.title.empty() ? row.name : outcome.title, outcome.failures};
  // A step that gave no row and no reason still fails visibly.
  if (item.failures.empty())
    item.failures.push_back({FailureKind::other, {}, utf8ToGbk("未读到宝贝")});
  // The entry is built before locking, so the lock covers only the push.
  std::lock_guard lock(m_mutex);
  m_entries.push_back(std::move(item));
}

bool FailureReport::addLater(const ItemListRow& row, const std::string& title,
                             std::vector<Failure> failures) {
  std::lock_guard lock(m_mutex);
  for (FailedItem& item : m_entries) {
    // The first entry with the same id takes the new failures; false, because that item already
    // counted as failed.
    if (item.row.id != row.id) continue;
    item.failures.insert(item.failures.end(), failures.begin(), failures.end());
    return false;
  }
  m_entries.push_back({row, title.empty() ? row.name : title, std::move(failures)});
  return true;
}

std::string checkFailureText(const PackageProblem& problem) {
  return utf8ToGbk("数据包检查：" + packageProblemText(problem));
}

Failure checkFailure(const PackageProblem& problem) {
  return {FailureKind::packageProblem, {}, utf8ToGbk(packageProblemText(problem))};
}

std::vector<ReasonCount> reasonCounts(const std::vector<FailedItem>& items) {
  std::map<FailureKind, int> counts;
  for (const FailedItem& item : items) {
    // Each item counts under its first failure's kind, so items [A], [B, A] and [A] give A: 2 and
    // B: 1.
    ++counts[item.failures.empty() ? FailureKind::other : item.failures.front().kind];
  }
  std::vector<ReasonCount> reasons;
  for (const auto& [kind, count] : counts) reasons.push_back({kind, count});
  // The sort is stable, so ties keep the map's key order.
  std::stable_sort(reasons.begin(), reasons.end(),
                   [](const ReasonCount& a, const ReasonCount& b) { return a.items > b.items; });
  return reasons;
}

bool FailureReport::empty() const {
  std::lock_guard lock(m_mutex);
  return m_entries.empty();
}

std::vector<FailedItem> FailureReport::items() const {
  std::lock_guard lock(m_mutex);
  return m_entries;
}

std::string FailureReport::listText() const {
  std::lock_guard lock(m_mutex);
  std::vector<ItemListRow> rows;
  rows.reserve(m_entries.size());
  for (const FailedItem& item : m_entries) rows.push_back(item.row);
  return listFileText(rows);
}

std::string FailureReport::logText() const {
  std::lock_guard lock(m_mutex);
  std::string text;
  for (const FailedItem& item : m_entries) {
    for (const Failure& failure : item.failures) {
      // Each failure gets its own line, so an item with two failures repeats its id and title.
      text.append(item.row.id).append("\t").append(item.title).append("\t");
      text.append(chineseFailureText(failure)).append("\r\n");
    }
  }
  return text;
}

PendingFailureReport::PendingFailureReport(const FailureReport& report,
                                           const std::filesystem::path& packagePath)
    : m_paths(failureReportPaths(packagePath)), m_list(m_paths.list), m_log(m_paths.log) {
  // A failed write is kept by the file and told by commit().
  static_cast<void>(m_list.write(report.listText()));
  static_cast<void>(m_log.write(report.logText()));
}

Result<void> PendingFailureReport::commit() {
  // The list is committed first: if it fails, the log is discarded; if the log then fails, the
  // list already in place is removed.
  if (Result<void> list = m_list.commit(); !list) {
    m_log.discard();
    return list;
  }
  if (Result<void> log = m_log.commit(); !log) {
    std::error_code ignored;
    std::filesystem::remove(m_paths.list, ignored);
    return log;
  }
  return {};
}

}  // namespace tessaly
