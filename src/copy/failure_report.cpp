#include "copy/failure_report.h"

#include "shared/list_file_text.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

FailureReportPaths failureReportPaths(const std::filesystem::path& packagePath) {
  const std::filesystem::path stem = packagePath.parent_path() / packagePath.stem();
  return {std::filesystem::path(stem) += "-failed.txt",
          std::filesystem::path(stem) += "-failed.log"};
}

void FailureReport::add(const ItemListRow& row, const ItemOutcome& outcome) {
  if (outcome.succeeded()) return;
  Entry entry{row, {row.id, outcome.title.empty() ? row.name : outcome.title, outcome.failures}};
  // A step that gave no row and no reason still fails visibly.
  if (entry.item.failures.empty()) entry.item.failures.push_back(utf8ToGbk("未读到宝贝"));
  std::lock_guard lock(m_mutex);
  m_entries.push_back(std::move(entry));
}

bool FailureReport::empty() const {
  std::lock_guard lock(m_mutex);
  return m_entries.empty();
}

std::vector<FailedItem> FailureReport::items() const {
  std::lock_guard lock(m_mutex);
  std::vector<FailedItem> items;
  items.reserve(m_entries.size());
  for (const Entry& entry : m_entries) items.push_back(entry.item);
  return items;
}

std::string FailureReport::listText() const {
  std::lock_guard lock(m_mutex);
  std::vector<ItemListRow> rows;
  rows.reserve(m_entries.size());
  for (const Entry& entry : m_entries) rows.push_back(entry.row);
  return listFileText(rows);
}

std::string FailureReport::logText() const {
  std::lock_guard lock(m_mutex);
  std::string text;
  for (const Entry& entry : m_entries) {
    for (const std::string& failure : entry.item.failures) {
      text.append(entry.item.itemId).append("\t").append(entry.item.title).append("\t");
      text.append(failure).append("\r\n");
    }
  }
  return text;
}

PendingFailureReport::PendingFailureReport(const FailureReport& report,
                                           const std::filesystem::path& packagePath)
    : m_paths(failureReportPaths(packagePath)), m_list(m_paths.list), m_log(m_paths.log) {
  m_list.write(report.listText());
  m_log.write(report.logText());
}

bool PendingFailureReport::commit() {
  if (!m_list.commit()) {
    m_error = gbkFromPath(m_paths.list) + " " + utf8ToGbk(m_list.error());
    m_log.discard();
    return false;
  }
  if (!m_log.commit()) {
    m_error = gbkFromPath(m_paths.log) + " " + utf8ToGbk(m_log.error());
    std::error_code ignored;
    std::filesystem::remove(m_paths.list, ignored);
    return false;
  }
  return true;
}

}  // namespace tessaly
