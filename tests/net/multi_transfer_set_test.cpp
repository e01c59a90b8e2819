/*
 * Runs MultiTransferSet against a loopback server and a silent listener. Each transfer is added
 * with an address, a BodySink and a done function, and run() drives the added transfers, including
 * ones a done function adds, until all have ended. The tests check that each transfer ends once
 * with its own result, that transfers run side by side up to kPictureTransfersPerWorker at once,
 * that a connection is reused across runs, and that a stop token or a holding callback given to
 * run() ends or pauses the work.
 */
#include "net/multi_transfer_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "loopback_server.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Keeps what it is given, or refuses it when told to.
class KeptBody : public BodySink {
 public:
  // With refuse set, take rejects every piece; the set must then fail the transfer with "the body
  // could not be stored".
  explicit KeptBody(bool refuse = false) : m_refuse(refuse) {}
  bool take(std::string_view bytes) override {
    if (m_refuse) return false;
    m_bytes.append(bytes);
    return true;
  }
  const std::string& bytes() const { return m_bytes; }

 private:
  bool m_refuse;
  std::string m_bytes;
};

// One transfer of a set: where it goes, and what it must end with.
struct TransferCase {
  std::string address;
  std::optional<FailureKind> failure;  // none: the body came
  // The status the result must report; 0 where no answer came.
  long status;
  // Bytes the sink must hold on success, e.g. 7 for "arrived" after two redirects.
  std::size_t bodyBytes;
  bool refusingSink = false;
  // The failure's words, where they tell it from others of its kind.
  std::string detail{};
};

// Transfers that end in different ways run at the same time in one set.
TEST(MultiTransferSetTest, EachTransferEndsWithItsOwnResult) {
  testing_support::LoopbackServer server;
  testing_support::SilentListener silent;
  const std::vector<TransferCase> cases = {
      {server.address("/bytes/5"), std::nullopt, 200, 5},
      {server.address("/bytes/3000000"), std::nullopt, 200, 3000000},
      {server.address("/chunked-bytes/70000"), std::nullopt, 200, 70000},
      {server.address("/redirect/2"), std::nullopt, 200, 7},
      {server.address("/status/404"), FailureKind::httpStatus, 404, 0},
      {server.address("/status/500"), FailureKind::httpStatus, 500, 0},
      {server.address("/loop"), FailureKind::other, 302, 0},
      {server.address("/drip"), FailureKind::timedOut, 200, 0},
      {silent.address("/never.jpg"), FailureKind::timedOut, 0, 0},
      {"ftp://127.0.0.1/a.jpg", FailureKind::other, 0, 0, false, "not an http address"},
      {server.address("/bytes/100"), FailureKind::other, 200, 0, true,
       "the body could not be stored"},
  };
  // With every limit at 800 ms, both the endless drip and the silent listener must end as
  // timedOut.
  MultiTransferSet set(TransferLimits{
      .connect = milliseconds(800), .idle = milliseconds(800), .deadline = milliseconds(800)});
  std::vector<KeptBody> bodies;
  // Reserved so emplace_back never moves the bodies already handed to the set by reference.
  bodies.reserve(cases.size());
  std::vector<std::optional<NetResult>> results(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    bodies.emplace_back(cases[i].refusingSink);
    // Each done function fills only its own slot and fails the test if called a second time.
    set.add(cases[i].address, bodies[i], [&results, i](NetResult result) {
      EXPECT_FALSE(results[i]) << "ended twice";
      results[i] = std::move(result);
    });
  }
  const auto started = Clock::now();
  set.run({});
  // The slow ones ran side by side: one deadline, not three.
  EXPECT_LT(Clock::now() - started, milliseconds(2000));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].address);
    ASSERT_TRUE(results[i]);
    const NetResult& result = *results[i];
    if (!cases[i].failure) {
      // A successful result carries the status, while the body stays empty.
      ASSERT_TRUE(result.ok()) << result.failure().detail;
      EXPECT_EQ(result->status, cases[i].status);
      EXPECT_TRUE(result->body.empty()) << "the body goes to the sink only";
      EXPECT_EQ(bodies[i].bytes().size(), cases[i].bodyBytes);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.failure().kind, *cases[i].failure) << result.failure().detail;
      EXPECT_EQ(result.failure().status, cases[i].status);
      EXPECT_FALSE(result.failure().detail.empty());
      if (!cases[i].detail.empty()) {
        EXPECT_EQ(result.failure().detail, cases[i].detail);
      }
    }
  }
}

// A done function that queues a transfer, as a retry does.
TEST(MultiTransferSetTest, TransfersQueuedByADoneFunctionRunInTheSameRun) {
  testing_support::LoopbackServer server;
  MultiTransferSet set;
  KeptBody first;
  KeptBody second;
  std::optional<NetResult> secondResult;
  // The failing transfer's done function adds a second one, which run must start and finish before
  // returning.
  set.add(server.address("/status/404"), first, [&](NetResult) {
    set.add(server.address("/bytes/4"), second,
            [&](NetResult result) { secondResult = std::move(result); });
  });
  set.run({});
  ASSERT_TRUE(secondResult);
  EXPECT_TRUE(secondResult->ok());
  EXPECT_EQ(second.bytes(), "xxxx");
}

struct ConcurrencyCase {
  const char* label;
  int transfers;
  int mostAtOnce;
};

class MultiTransferSetConcurrencyTest : public testing_support::LoopbackServerTest,
                                        public testing::WithParamInterface<ConcurrencyCase> {};

// Answers that take 300 ms each: a set of them takes one round per
// kPictureTransfersPerWorker, never more at once.
TEST_P(MultiTransferSetConcurrencyTest, RunsTransfersSideBySideUpToTheLimit) {
  const ConcurrencyCase& c = GetParam();
  MultiTransferSet set;
  std::vector<KeptBody> bodies(static_cast<std::size_t>(c.transfers));
  int ended = 0;
  for (KeptBody& body : bodies) {
    set.add(server().address("/delay/300"), body, [&](NetResult result) {
      EXPECT_TRUE(result.ok());
      ++ended;
    });
  }
  const auto started = Clock::now();
  set.run({});
  // Ceiling division: every started group of kPictureTransfersPerWorker transfers adds one 300 ms
  // round, plus 700 ms of slack below.
  const auto rounds = (c.transfers + static_cast<int>(kPictureTransfersPerWorker) - 1) /
                      static_cast<int>(kPictureTransfersPerWorker);
  EXPECT_LT(Clock::now() - started, milliseconds(300 * rounds + 700));
  EXPECT_EQ(ended, c.transfers);
  // The server's peak of sleeping handlers is the number that ran at once: all ten, or exactly the
  // limit with 24.
  EXPECT_EQ(server().mostDelayedAtOnce(), c.mostAtOnce);
}

INSTANTIATE_TEST_SUITE_P(Counts, MultiTransferSetConcurrencyTest,
                         testing::Values(ConcurrencyCase{"ten_in_one_round", 10, 10},
                                         ConcurrencyCase{
                                             "twenty_four_in_two_rounds", 24,
                                             static_cast<int>(kPictureTransfersPerWorker)}),
                         testing_support::CaseName());

TEST(MultiTransferSetTest, LaterRunsReuseTheConnection) {
  testing_support::LoopbackServer server;
  MultiTransferSet set;
  // Each round adds one transfer and runs the set again; its body lives only for that round.
  for (int round = 0; round < 3; ++round) {
    KeptBody body;
    set.add(server.address("/bytes/10"), body, [](NetResult result) { EXPECT_TRUE(result.ok()); });
    set.run({});
  }
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  // The same client port at the server means the same connection carried all three requests.
  EXPECT_EQ(seen[1].remotePort, seen[0].remotePort);
  EXPECT_EQ(seen[2].remotePort, seen[0].remotePort);
}

TEST(MultiTransferSetTest, StopEndsTransfersInFlightAndQueuedPromptly) {
  testing_support::LoopbackServer server;
  testing_support::SilentListener silent;
  MultiTransferSet set;
  std::vector<KeptBody> bodies(40);
  std::vector<std::optional<FailureKind>> failures;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    // Half drip forever and half are never answered, so none can end unless stopped.
    const std::string address = i % 2 == 0 ? server.address("/drip") : silent.address("/a.jpg");
    set.add(address, bodies[i], [&](NetResult result) {
      failures.push_back(result.ok() ? std::nullopt : std::optional(result.failure().kind));
    });
  }
  std::stop_source source;
  Clock::time_point stopped;
  // Only drips reach the server's record, so this waits for half a round of them, then stops.
  std::thread stopper([&] {
    // Every drip of the first round has reached the server.
    while (server.seen().size() < kPictureTransfersPerWorker / 2)
      std::this_thread::sleep_for(milliseconds(5));
    stopped = Clock::now();
    source.request_stop();
  });
  set.run({.stop = source.get_token()});
  const auto returned = Clock::now();
  stopper.join();
  // run must return within 200 ms of the stop, with every transfer, in flight or still queued,
  // ended as stopped.
  EXPECT_LT(returned - stopped, milliseconds(200));
  ASSERT_EQ(failures.size(), bodies.size());
  for (const std::optional<FailureKind> failure : failures)
    EXPECT_EQ(failure, FailureKind::stopped);
}

// While the gate holds, transfers in flight go on and no new one starts.
TEST(MultiTransferSetTest, HoldingLetsRunningTransfersEndButStartsNoNewOne) {
  testing_support::LoopbackServer server;
  MultiTransferSet set;
  std::atomic<bool> held{false};
  KeptBody quick;
  KeptBody running;
  KeptBody later;
  Clock::time_point runningEnded;
  Clock::time_point laterEnded;
  set.add(server.address("/delay/300"), running, [&](NetResult) { runningEnded = Clock::now(); });
  // When the quick transfer ends it closes the gate and queues another, while the 300 ms one is
  // still running.
  set.add(server.address("/bytes/1"), quick, [&](NetResult) {
    held = true;
    set.add(server.address("/bytes/2"), later, [&](NetResult) { laterEnded = Clock::now(); });
  });
  bool laterSentWhileHeld = true;
  Clock::time_point released;
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(700));
    // More than two recorded requests at 700 ms would mean the later transfer was sent while held.
    laterSentWhileHeld = server.seen().size() > 2;
    released = Clock::now();
    held = false;
  });
  set.run({.holding = [&] { return held.load(); }});
  releaser.join();
  EXPECT_LT(runningEnded, released);
  EXPECT_GT(laterEnded, released);
  EXPECT_FALSE(laterSentWhileHeld);
  EXPECT_EQ(later.bytes(), "xx");
}

}  // namespace
}  // namespace tessaly
