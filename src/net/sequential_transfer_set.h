#pragma once

#include <deque>

#include "net/transfer_set.h"

namespace tessaly {

// A transfer set over a blocking download: the transfers run one after the
// other in the order they were queued, each body handed to its sink whole.
// For downloads that are not libcurl's (fakes, wrappers that swap an
// address), with the same pause and stop rules as the network's set.
class SequentialTransferSet : public TransferSet {
 public:
  explicit SequentialTransferSet(BlockingDownload download);

  void add(std::string address, BodySink& sink, Done done) override;
  void run(const TransferGate& gate) override;

 private:
  BlockingDownload m_download;
  std::deque<QueuedTransfer> m_waiting;
};

}  // namespace tessaly
