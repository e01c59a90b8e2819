#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/net_result.h"

namespace tessaly {

// Where the body of a transfer goes while it arrives, so that a large body
// is never held in memory whole.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Takes the next bytes of the body; false ends the transfer as a failure.
  virtual bool take(std::string_view bytes) = 0;
};

// What holds transfers back: a stop ends every transfer of the set, and
// while `holding` says so no new transfer starts (those in flight go on).
struct TransferGate {
  std::stop_token stop{};
  std::function<bool()> holding{};
};

// Picture GETs of one worker that run at the same time, all on the thread
// that calls run(). Each transfer ends exactly once, in its `done`, with
// the result of downloadResult() except that the body went to the sink.
class TransferSet {
 public:
  using Done = std::function<void(NetResult)>;

  virtual ~TransferSet() = default;
  // Queues a GET of `address`. `sink` must live until `done` was called;
  // `done` may queue further transfers.
  virtual void add(std::string address, BodySink& sink, Done done) = 0;
  // Runs the queued transfers and those their `done` functions queue until
  // none is left. After a stop every transfer still queued or in flight
  // ends as a FailureKind::stopped failure.
  virtual void run(const TransferGate& gate) = 0;
};

// A transfer that was asked for and has not started.
struct QueuedTransfer {
  std::string address;
  BodySink* sink;
  TransferSet::Done done;
};

// A plain blocking GET: the body bytes, or why none came.
using BlockingDownload = std::function<NetResult(std::string_view address, std::stop_token)>;

// Makes the transfer set of one worker.
using TransferSetFactory = std::function<std::unique_ptr<TransferSet>()>;

}  // namespace tessaly
