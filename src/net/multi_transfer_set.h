#pragma once

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <vector>

#include "net/network_policy.h"
#include "net/transfer_set.h"

namespace tessaly {

namespace net_detail {
class CurlTransfer;
}

// The network's transfer set: one libcurl multi handle, whose connections
// stay open for the next transfers of the same worker (several transfers
// share one HTTP/2 connection where a host offers it). At most
// kPictureTransfersPerWorker run at a time; the rest wait in order.
class MultiTransferSet : public TransferSet {
 public:
  explicit MultiTransferSet(TransferLimits limits = kPictureTransferLimits);
  ~MultiTransferSet() override;
  MultiTransferSet(const MultiTransferSet&) = delete;
  MultiTransferSet& operator=(const MultiTransferSet&) = delete;

  void add(std::string address, BodySink& sink, Done done) override;
  void run(const TransferGate& gate) override;

 private:
  struct Running {
    std::unique_ptr<net_detail::CurlTransfer> transfer;
    Done done;
  };
  struct Ended {
    Done done;
    NetResult result;
  };

  bool mayStartMore(const TransferGate& gate) const;
  void startWaiting(const TransferGate& gate, std::vector<Ended>& ended);
  void collectFinished(std::vector<Ended>& ended);
  void collectOverLimit(std::chrono::milliseconds& wait, std::vector<Ended>& ended);
  void endAll(std::vector<Ended>& ended);
  void remove(std::size_t index, NetResult result, std::vector<Ended>& ended);

  const TransferLimits m_limits;
  CURLM* m_multi;
  std::deque<QueuedTransfer> m_waiting;
  std::vector<Running> m_running;
};

// A MultiTransferSet for each worker.
TransferSetFactory multiTransferSets();

}  // namespace tessaly
