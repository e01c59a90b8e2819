/*
 * Runs picture transfers side by side on one libcurl multi handle. add() only queues a transfer.
 * run() moves queued transfers into the running list while the gate allows, drives libcurl, and
 * collects into a list of ended ones those that finished, passed a limit or were stopped. Each
 * ended transfer's done is called from run() after the loop's bookkeeping. run() returns once
 * nothing waits or runs, so transfers queued by a done are served in the same call.
 */
#include "net/multi_transfer_set.h"

#include <algorithm>
#include <utility>

#include "net/curl_transfer.h"
#include "net/request.h"

namespace tessaly {

MultiTransferSet::MultiTransferSet(TransferLimits limits)
    : m_limits(limits), m_multi(curl_multi_init()) {
  curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
}

// Handles are taken out of the multi handle before it is cleaned up; the transfers themselves are
// destroyed when the list is cleared.
MultiTransferSet::~MultiTransferSet() {
  for (Running& running : m_running) curl_multi_remove_handle(m_multi, running.transfer->handle());
  m_running.clear();
  curl_multi_cleanup(m_multi);
}

void MultiTransferSet::add(std::string address, BodySink& sink, Done done) {
  m_waiting.push_back({std::move(address), &sink, std::move(done)});
}

void MultiTransferSet::run(const TransferGate& gate) {
  // Without this wake-up, a stop during curl_multi_poll would wait out the rest of the poll
  // interval.
  std::stop_callback wake(gate.stop, [this] { curl_multi_wakeup(m_multi); });
  std::vector<Ended> ended;
  while (!m_waiting.empty() || !m_running.empty()) {
    if (gate.stop.stop_requested()) {
      endAll(ended);
    } else {
      startWaiting(gate, ended);
      int stillRunning = 0;
      curl_multi_perform(m_multi, &stillRunning);
      collectFinished(ended);
    }
    // collectOverLimit may change this wait through limitPassed before the poll uses it.
    auto wait = std::chrono::milliseconds(kTransferPollInterval);
    if (!gate.stop.stop_requested()) collectOverLimit(wait, ended);
    // The ends are told after the loop's own bookkeeping, since a `done`
    // may queue further transfers.
    for (Ended& end : std::exchange(ended, {})) end.done(std::move(end.result));
    // The poll is skipped when more can start, for instance after a done queued new addresses. It
    // is also skipped on a stop, so that endAll handles the stop at the top of the loop.
    if (gate.stop.stop_requested() || mayStartMore(gate)) continue;
    if (!m_running.empty() || !m_waiting.empty())
      curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
}

bool MultiTransferSet::mayStartMore(const TransferGate& gate) const {
  return !m_waiting.empty() && m_running.size() < kPictureTransfersPerWorker &&
         !(gate.holding && gate.holding());
}

void MultiTransferSet::startWaiting(const TransferGate& gate, std::vector<Ended>& ended) {
  while (mayStartMore(gate)) {
    QueuedTransfer next = std::move(m_waiting.front());
    m_waiting.pop_front();
    Result<std::unique_ptr<net_detail::CurlTransfer>> transfer =
        net_detail::makeTransfer(next.address, net_detail::kPictureDownload, {.limits = m_limits});
    if (!transfer) {
      ended.push_back({std::move(next.done), transfer.failure()});
      continue;
    }
    (*transfer)->setBodySink(*next.sink);
    (*transfer)->begin();
    // When the add fails, the transfer goes out of scope at continue and is destroyed, and its
    // done still gets a failure.
    if (curl_multi_add_handle(m_multi, (*transfer)->handle()) != CURLM_OK) {
      ended.push_back({std::move(next.done),
                       Failure{FailureKind::other, {}, "the transfer could not be started"}});
      continue;
    }
    m_running.push_back({std::move(*transfer), std::move(next.done)});
  }
}

void MultiTransferSet::collectFinished(std::vector<Ended>& ended) {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    const auto found = std::find_if(m_running.begin(), m_running.end(), [&](const Running& r) {
      return r.transfer->handle() == message->easy_handle;
    });
    if (found == m_running.end()) continue;
    const CURLcode code = message->data.result;
    remove(static_cast<std::size_t>(found - m_running.begin()), found->transfer->finished(code),
           ended);
  }
}

void MultiTransferSet::collectOverLimit(std::chrono::milliseconds& wait,
                                        std::vector<Ended>& ended) {
  const auto now = std::chrono::steady_clock::now();
  // Counting down keeps the indices still to be visited valid when remove erases entry i.
  for (std::size_t i = m_running.size(); i-- > 0;) {
    if (std::optional<Failure> over = m_running[i].transfer->limitPassed(now, wait))
      remove(i, std::move(*over), ended);
  }
}

void MultiTransferSet::endAll(std::vector<Ended>& ended) {
  const Failure stopped{FailureKind::stopped, {}, "stopped"};
  while (!m_running.empty()) remove(m_running.size() - 1, stopped, ended);
  for (QueuedTransfer& waiting : std::exchange(m_waiting, {}))
    ended.push_back({std::move(waiting.done), stopped});
}

void MultiTransferSet::remove(std::size_t index, NetResult result, std::vector<Ended>& ended) {
  // The entry is moved out before the erase, so its transfer and done outlive it.
  Running running = std::move(m_running[index]);
  m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(index));
  // Removing an unfinished transfer closes its connection, so an abandoned
  // request keeps no socket.
  const long status = running.transfer->status();
  curl_multi_remove_handle(m_multi, running.transfer->handle());
  ended.push_back({std::move(running.done), withStatus(std::move(result), status)});
}

TransferSetFactory multiTransferSets() {
  return [] { return std::make_unique<MultiTransferSet>(); };
}

}  // namespace tessaly
