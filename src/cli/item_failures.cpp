/*
 * Records a UTF-8 reason for every item whose step gives no row, built from what the network calls
 * saw while that item ran. watch(PipelineNetwork) wraps fetch and download so that each result is
 * noted in the calling thread's ItemTrace through t_trace. watch(ItemStep) wraps each worker so
 * that processItem points t_trace at a fresh trace before the inner step runs and clears it
 * afterwards. Both wrappers have to be on the same run for any reason other than "not queried" to
 * appear. Failures are appended under a mutex, so workers on several threads may report at once.
 */
#include "cli/item_failures.h"

#include <utility>

#include "api/error_answer.h"
#include "text/code_page.h"
#include "xml/xml_document.h"

namespace tessaly {

namespace {

// What the network saw for the item the current worker thread is on.
struct ItemTrace {
  bool queried = false;
  std::string lastAnswer;
  std::string lastFailure;  // why the last query brought no answer
  std::vector<std::string> failedPictures;
};

// The trace of the item this thread is on, owned by its worker; null outside
// an item. A plain pointer: a thread_local with a destructor is unsafe at
// thread exit with MinGW-w64 (see PerThread).
thread_local ItemTrace* t_trace = nullptr;

// The checks run in a fixed order and the first match wins: no query, then no body, then an error
// answer, then missing pictures; an answer that passes all of them is taken to lack a title.
std::string reasonOf(const ItemTrace& trace) {
  if (!trace.queried) return "not queried (the run was stopped)";
  if (trace.lastAnswer.empty()) return "no answer from the gateway: " + trace.lastFailure;
  XmlDocument answer;
  answer.loadBytes(trace.lastAnswer);
  if (isErrorAnswer(answer)) {
    // msg and sub_msg are read as GBK and converted before they join the UTF-8 reason; code is
    // used as it stands.
    std::string reason = "the gateway refused it: code " + answer.text("@1/code") + ", " +
                         gbkToUtf8(answer.text("@1/msg"));
    if (const std::string subMsg = answer.text("@1/sub_msg"); !subMsg.empty()) {
      reason += " (" + gbkToUtf8(subMsg) + ")";
    }
    return reason;
  }
  if (!trace.failedPictures.empty()) {
    // Only the first failed picture is named: with three failures the reason reads "picture not
    // downloaded: <first> and 2 more".
    std::string reason = "picture not downloaded: " + gbkToUtf8(trace.failedPictures.front());
    if (trace.failedPictures.size() > 1) {
      reason += " and " + std::to_string(trace.failedPictures.size() - 1) + " more";
    }
    return reason;
  }
  return "the gateway's answer has no title";
}

}  // namespace

class ItemFailures::WatchedStep : public ItemStep {
 public:
  WatchedStep(std::shared_ptr<ItemStep> inner, ItemFailures& failures)
      : m_inner(std::move(inner)), m_failures(failures) {}

  std::unique_ptr<ItemWorker> beginWorker(int workerNumber, RunScope& scope) override {
    return std::make_unique<Worker>(m_inner->beginWorker(workerNumber, scope), m_failures);
  }

 private:
  class Worker : public ItemWorker {
   public:
    Worker(std::unique_ptr<ItemWorker> inner, ItemFailures& failures)
        : m_inner(std::move(inner)), m_failures(failures) {}

    ItemOutcome processItem(const ItemTask& task) override {
      // Reset for each item so that nothing from this worker's previous item leaks into the
      // reason.
      m_trace = {};
      // The wrapped network calls made inside the inner step, on this thread, now record into this
      // member.
      t_trace = &m_trace;
      ItemOutcome outcome = m_inner->processItem(task);
      // Cleared right after the step so that calls outside an item are not counted against it.
      t_trace = nullptr;
      // Any outcome without a row counts as a failure; the item id is converted from GBK.
      if (!outcome.row) m_failures.add({gbkToUtf8(task.itemId), reasonOf(m_trace)});
      return outcome;
    }

   private:
    ItemTrace m_trace;
    std::unique_ptr<ItemWorker> m_inner;
    ItemFailures& m_failures;
  };

  std::shared_ptr<ItemStep> m_inner;
  ItemFailures& m_failures;
};

PipelineNetwork ItemFailures::watch(PipelineNetwork network) {
  auto fetch = std::move(network.fetch);
  auto download = std::move(network.download);
  // The original fetch is captured by value, because network.fetch itself is replaced by this
  // wrapper.
  network.fetch = [fetch](const std::string& address, std::stop_token stop) {
    NetResult result = fetch(address, stop);
    if (t_trace != nullptr) {
      t_trace->queried = true;
      // Only the latest query's body is kept; an ok result with an empty body gets the failure
      // text "an empty answer".
      t_trace->lastAnswer = result.body;
      t_trace->lastFailure = result.ok() ? "an empty answer" : result.message;
    }
    return result;
  };
  network.download = [download](std::string_view address, std::stop_token stop) {
    NetResult result = download(address, stop);
    // Any download with an empty body is recorded as a failed picture, whether or not the result
    // reported an error.
    if (result.body.empty() && t_trace != nullptr) t_trace->failedPictures.emplace_back(address);
    return result;
  };
  return network;
}

std::shared_ptr<ItemStep> ItemFailures::watch(std::shared_ptr<ItemStep> step) {
  // The wrapper holds a reference to this object, so this object must outlive every worker the
  // step begins.
  return std::make_shared<WatchedStep>(std::move(step), *this);
}

std::vector<FailedItem> ItemFailures::failures() const {
  std::lock_guard lock(m_mutex);
  return m_failures;
}

void ItemFailures::add(FailedItem item) {
  std::lock_guard lock(m_mutex);
  m_failures.push_back(std::move(item));
}

}  // namespace tessaly
