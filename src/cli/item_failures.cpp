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

thread_local ItemTrace t_trace;

std::string reasonOf(const ItemTrace& trace) {
  if (!trace.queried) return "not queried (the run was stopped)";
  if (trace.lastAnswer.empty()) return "no answer from the gateway: " + trace.lastFailure;
  XmlDocument answer;
  answer.loadBytes(trace.lastAnswer);
  if (isErrorAnswer(answer)) {
    std::string reason = "the gateway refused it: code " + answer.text("@1/code") + ", " +
                         gbkToUtf8(answer.text("@1/msg"));
    if (const std::string subMsg = answer.text("@1/sub_msg"); !subMsg.empty()) {
      reason += " (" + gbkToUtf8(subMsg) + ")";
    }
    return reason;
  }
  if (!trace.failedPictures.empty()) {
    std::string reason = "picture not downloaded: " + gbkToUtf8(trace.failedPictures.front());
    if (trace.failedPictures.size() > 1) {
      reason += " and " + std::to_string(trace.failedPictures.size() - 1) + " more";
    }
    return reason;
  }
  return "the gateway's answer has no title";
}

// A transfer set whose pictures that brought nothing are noted in the trace.
class WatchedTransfers : public TransferSet {
 public:
  explicit WatchedTransfers(std::unique_ptr<TransferSet> inner) : m_inner(std::move(inner)) {}

  void add(std::string address, BodySink& sink, Done done) override {
    auto counted = std::make_shared<CountingSink>(sink);
    m_inner->add(address, *counted, [address, counted, done](NetResult result) {
      if (!result.ok() || counted->bytes == 0) t_trace.failedPictures.push_back(address);
      done(std::move(result));
    });
  }
  void run(const TransferGate& gate) override { m_inner->run(gate); }

 private:
  struct CountingSink : BodySink {
    explicit CountingSink(BodySink& target) : inner(target) {}
    bool take(std::string_view data) override {
      bytes += data.size();
      return inner.take(data);
    }
    BodySink& inner;
    std::size_t bytes = 0;
  };

  std::unique_ptr<TransferSet> m_inner;
};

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
      t_trace = {};
      ItemOutcome outcome = m_inner->processItem(task);
      if (!outcome.row) m_failures.add({gbkToUtf8(task.itemId), reasonOf(t_trace)});
      return outcome;
    }

   private:
    std::unique_ptr<ItemWorker> m_inner;
    ItemFailures& m_failures;
  };

  std::shared_ptr<ItemStep> m_inner;
  ItemFailures& m_failures;
};

PipelineNetwork ItemFailures::watch(PipelineNetwork network) {
  auto fetch = std::move(network.fetch);
  auto download = std::move(network.download);
  network.fetch = [fetch](const std::string& address, std::stop_token stop) {
    NetResult result = fetch(address, stop);
    t_trace.queried = true;
    t_trace.lastAnswer = result.body;
    t_trace.lastFailure = result.ok() ? "an empty answer" : result.message;
    return result;
  };
  auto pictures = std::move(network.pictures);
  network.pictures = [pictures] { return std::make_unique<WatchedTransfers>(pictures()); };
  if (download) {
    network.download = [download](std::string_view address, std::stop_token stop) {
      NetResult result = download(address, stop);
      if (result.body.empty()) t_trace.failedPictures.emplace_back(address);
      return result;
    };
  }
  return network;
}

std::shared_ptr<ItemStep> ItemFailures::watch(std::shared_ptr<ItemStep> step) {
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
