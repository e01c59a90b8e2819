#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "copy/copy_run.h"
#include "copy/item_pipeline.h"

namespace tessaly {

// An item that gave no package row, and why (UTF-8).
struct FailedItem {
  std::string itemId;
  std::string reason;
};

// Finds out why items fail without changing the run: the network the
// pipeline uses is watched (the gateway's last answer and the pictures that
// did not arrive, per worker thread) and the item step is wrapped so that
// an item that gives no row is recorded with what was seen while it ran.
class ItemFailures {
 public:
  PipelineNetwork watch(PipelineNetwork network);
  std::shared_ptr<ItemStep> watch(std::shared_ptr<ItemStep> step);

  // In the order the items failed.
  std::vector<FailedItem> failures() const;

 private:
  class WatchedStep;
  void add(FailedItem item);

  mutable std::mutex m_mutex;
  std::vector<FailedItem> m_failures;
};

}  // namespace tessaly
