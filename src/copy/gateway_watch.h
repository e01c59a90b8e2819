#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "copy/failure_report.h"
#include "copy/item_step.h"

namespace tessaly {

// Watches a copy run's items for a gateway that cannot be reached: once
// kConnectFailuresEndingRun items in a row gave no row because their query
// could not connect, the gateway counts as down and the run asks no more.
// An item that gave a row, or failed otherwise, starts the count again.
// Safe from several threads.
class GatewayWatch {
 public:
  // Counts the item; true when the gateway is down (now or before).
  bool record(const ItemOutcome& outcome);
  bool down() const;

  // Puts `untried` into `report`, each as not tried because the gateway is
  // down, and returns the log line that says so (GBK): the gateway, how
  // many items in a row failed and where the rest are listed.
  std::string endRun(const std::vector<ItemListRow>& untried, FailureReport& report,
                     const std::filesystem::path& packagePath) const;
  // The gateway as the failures named it (GBK); empty while it is not down.
  std::string host() const;

 private:
  mutable std::mutex m_mutex;
  int m_inARow = 0;
  bool m_down = false;
  Failure m_lastFailure;
};

}  // namespace tessaly
