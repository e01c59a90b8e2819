/*
 * Runs queued downloads one at a time on the calling thread through a blocking download function.
 * run() takes each address in queue order and waits while the gate holds. It hands the whole body
 * to that address's sink before calling done.
 */
#include "net/sequential_transfer_set.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "net/network_policy.h"

namespace tessaly {

namespace {

// Waits one poll interval, or less when a stop comes.
void pauseOneInterval(std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  // The predicate never holds, so only the time-out or a stop ends the wait; the local mutex
  // exists only because wait_for needs a lock.
  woken.wait_for(lock, stop, kTransferPollInterval, [] { return false; });
}

}  // namespace

SequentialTransferSet::SequentialTransferSet(BlockingDownload download)
    : m_download(std::move(download)) {}

void SequentialTransferSet::add(std::string address, BodySink& sink, Done done) {
  m_waiting.push_back({std::move(address), &sink, std::move(done)});
}

void SequentialTransferSet::run(const TransferGate& gate) {
  while (!m_waiting.empty()) {
    // A stop overrides holding, so the queue drains at once with stopped failures.
    if (!gate.stop.stop_requested() && gate.holding && gate.holding()) {
      pauseOneInterval(gate.stop);
      continue;
    }
    QueuedTransfer next = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (gate.stop.stop_requested()) {
      next.done(Failure{FailureKind::stopped, {}, "stopped"});
      continue;
    }
    NetResult result = m_download(next.address, gate.stop);
    if (result) {
      const std::string body = std::exchange(result->body, {});
      // An empty body is not handed to the sink. A body the sink refuses turns success into a
      // failure that keeps the status.
      if (!body.empty() && !next.sink->take(body))
        result = Failure{FailureKind::other, {}, "the body could not be stored", result->status};
    }
    next.done(std::move(result));
  }
}

}  // namespace tessaly
