/*
 * Counts items in a row whose query could not connect, and once that count reaches
 * kConnectFailuresEndingRun marks the gateway down for good. record() keeps m_inARow, m_down and
 * the last connect failure under one mutex. endRun() later reads that failure to list the untried
 * rows and build the GBK log line.
 */
#include "copy/gateway_watch.h"

#include "net/network_policy.h"
#include "shared/path_text.h"
#include "text/code_page.h"

namespace tessaly {

bool GatewayWatch::record(const ItemOutcome& outcome) {
  std::lock_guard lock(m_mutex);
  // Once down, the watch stays down: later outcomes neither reset nor raise the count.
  if (m_down) return true;
  const bool notConnected =
      !outcome.row && !outcome.failures.empty() && isConnectFailure(outcome.failures.front().kind);
  if (!notConnected) {
    m_inARow = 0;
    return false;
  }
  // Kept so that host() and endRun() can name the gateway the last failure pointed at.
  m_lastFailure = outcome.failures.front();
  m_down = ++m_inARow >= kConnectFailuresEndingRun;
  return m_down;
}

bool GatewayWatch::down() const {
  std::lock_guard lock(m_mutex);
  return m_down;
}

std::string GatewayWatch::host() const {
  std::lock_guard lock(m_mutex);
  return m_down ? m_lastFailure.where : std::string();
}

std::string GatewayWatch::endRun(const std::vector<ItemListRow>& untried, FailureReport& report,
                                 const std::filesystem::path& packagePath) const {
  // Copies the failure under the lock, so the report and the text are built without holding it.
  const Failure failure = [this] {
    std::lock_guard lock(m_mutex);
    return m_lastFailure;
  }();
  for (const ItemListRow& row : untried) {
    ItemOutcome outcome;
    outcome.failures.push_back({FailureKind::hostDown, failure.where});
    report.add(row, outcome);
  }
  return utf8ToGbk("连续 " + std::to_string(kConnectFailuresEndingRun) +
                   " 个宝贝连不上接口服务器，已提前结束复制：") +
         chineseFailureText(failure) + utf8ToGbk(" 未复制的 ") + std::to_string(untried.size()) +
         utf8ToGbk(" 个宝贝已和失败的宝贝一起列入 ") +
         gbkFromPath(failureReportPaths(packagePath).list);
}

}  // namespace tessaly
