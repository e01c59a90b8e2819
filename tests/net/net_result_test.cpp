// The reasons the three transfers give when there is no answer, and the
// limits that bound a slow host.
#include "net/net_result.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "loopback_server.h"
#include "net/com_http_fetch.h"
#include "net/download.h"
#include "net/web_client.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using testing_support::LoopbackServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// An address on a loopback port that nothing listens on any more: the port
// of a listener that has closed.
std::string closedPortAddress() { return testing_support::SilentListener().address("/x"); }

// One row of the reason table. An empty failure means an answer is expected, and status and body
// are compared with it; otherwise status is compared with the Failure's status, body is not looked
// at, and refusal, when it is not empty, must equal the detail word for word.
struct ReasonCase {
  const char* label;
  // Takes the fixture's server so a row can build an address on it; rows that use a closed port,
  // another scheme or their own capture ignore it.
  std::function<NetResult(const LoopbackServer&)> transfer;
  std::optional<FailureKind> failure;  // none: an answer came
  // For a failure, the status read before the transfer failed: 0 when no status line came, and 200
  // when the headers had arrived and the body then broke the cap, was cut short or ran past the
  // time-out.
  long status;
  std::string body;
  // The words of a request refused before anything was sent.
  std::string refusal{};
};

class NetReasonTest : public testing_support::LoopbackServerTest,
                      public testing::WithParamInterface<ReasonCase> {};

TEST_P(NetReasonTest, ResultNamesWhatHappened) {
  const ReasonCase& c = GetParam();
  const NetResult result = c.transfer(server());
  if (!c.failure) {
    // gtest builds the streamed message only when the assertion fails, so failure() is read only
    // on a result that is not ok.
    ASSERT_TRUE(result.ok()) << result.failure().detail;
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->body, c.body);
    return;
  }
  ASSERT_FALSE(result.ok());
  const Failure& failure = result.failure();
  EXPECT_EQ(failure.kind, *c.failure) << failure.detail;
  EXPECT_EQ(failure.status, c.status);
  EXPECT_EQ(failure.where, "") << "the caller names the host";
  EXPECT_FALSE(failure.detail.empty());
  // Rows without refusal text only require some detail, because these rows pin no wording for
  // network failures.
  if (!c.refusal.empty()) {
    EXPECT_EQ(failure.detail, c.refusal);
  }
}

// Builds options with one field set so a row's lambda can pass them inline; every other field
// keeps its default.
RequestOptions withMethod(const char* method) {
  RequestOptions options;
  options.method = method;
  return options;
}

RequestOptions withTimeout(milliseconds timeout) {
  RequestOptions options;
  options.timeout = timeout;
  return options;
}

// A server that takes the request and closes the connection after sending
// `reply`: nothing at all, or less of a body than it announced.
NetResult closedAfter(std::string reply, bool picture) {
  // The capture lives only for this call, and the transfer runs to its end before the capture is
  // destroyed; picture picks the download entry point and a .jpg path, otherwise the page fetch.
  testing_support::RawCapture server(std::move(reply));
  return picture ? downloadResult(server.address("/a.jpg")) : fetchResult(server.address("/x"));
}

// The source is destroyed on return, but the token shares its stop state, so the returned token
// already reports a stop when the transfer starts.
std::stop_token stoppedToken() {
  std::stop_source source;
  source.request_stop();
  return source.get_token();
}

// The first four rows set the entry points apart on error pages: the page fetch and
// comHttpFetchResult give a 404 or 500 page back as an answer, while the download turns a 404 into
// an httpStatus failure carrying 404.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetReasonTest,
    testing::Values(
        ReasonCase{"fetch_answer", [](auto& s) { return fetchResult(s.address("/page")); },
                   std::nullopt, 200, "echo body"},
        ReasonCase{"fetch_error_page_is_an_answer",
                   [](auto& s) { return fetchResult(s.address("/status/404")); }, std::nullopt, 404,
                   "error page 404"},
        ReasonCase{"download_error_page_is_a_bad_status",
                   [](auto& s) { return downloadResult(s.address("/status/404")); },
                   FailureKind::httpStatus, 404, ""},
        ReasonCase{"com_fetch_error_page_is_an_answer",
                   [](auto& s) { return comHttpFetchResult(s.address("/status/500")); },
                   std::nullopt, 500, "error page 500"},
        ReasonCase{"nobody_listening", [](auto&) { return fetchResult(closedPortAddress()); },
                   FailureKind::connectionRefused, 0, ""},
        ReasonCase{"unsupported_method",
                   [](auto& s) { return fetchResult(s.address("/page"), withMethod("HEAD")); },
                   FailureKind::other, 0, "", "unsupported method HEAD"},
        ReasonCase{"no_http_scheme", [](auto&) { return downloadResult("ftp://127.0.0.1/a"); },
                   FailureKind::other, 0, "", "not an http address"},
        ReasonCase{"over_the_cap",
                   [](auto& s) {
                     // One byte over kMaxBodyBytes; the status line has already come, so the
                     // tooLarge failure carries 200.
                     return fetchResult(s.address("/bytes/" + std::to_string(kMaxBodyBytes + 1)));
                   },
                   FailureKind::tooLarge, 200, ""},
        ReasonCase{"closed_without_answering", [](auto&) { return closedAfter("", false); },
                   FailureKind::connectionLost, 0, ""},
        ReasonCase{"body_cut_short",
                   [](auto&) {
                     // Announces 100 bytes but sends 6 before closing, so the download fails as
                     // connectionLost with the 200 it had read, instead of giving back a short
                     // picture.
                     return closedAfter("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nGIF89a",
                                        true);
                   },
                   FailureKind::connectionLost, 200, ""},
        ReasonCase{"redirect_loop", [](auto& s) { return downloadResult(s.address("/loop")); },
                   FailureKind::other, 302, ""},
        ReasonCase{
            "time_out",
            [](auto& s) { return fetchResult(s.address("/drip"), withTimeout(milliseconds(200))); },
            FailureKind::timedOut, 200, ""},
        ReasonCase{"stopped",
                   [](auto& s) { return fetchResult(s.address("/page"), {}, stoppedToken()); },
                   FailureKind::stopped, 0, ""}),
    testing_support::CaseName());

// A host that sends one byte every 50 ms: each byte restarts the idle clock,
// so only the low-speed limit or the deadline ends the transfer.
struct SlowHostCase {
  const char* label;
  TransferLimits limits;
  FailureKind failure;
};

class SlowHostTest : public testing_support::LoopbackServerTest,
                     public testing::WithParamInterface<SlowHostCase> {};

// Times one download against the drip, whose byte every 50 ms keeps the 200 ms idle limit from
// firing. The 300 ms floor rules out an end by the idle limit; the 1500 ms ceiling shows the
// chosen limit ended it.
TEST_P(SlowHostTest, DripIsCutOffInBoundedTime) {
  const auto start = Clock::now();
  const NetResult result = downloadResult(server().address("/drip"), {}, GetParam().limits);
  const auto elapsed = Clock::now() - start;
  ASSERT_FALSE(result.ok()) << "the drip's body came whole";
  EXPECT_EQ(result.failure().kind, GetParam().failure) << result.failure().detail;
  EXPECT_GE(elapsed, milliseconds(300));
  EXPECT_LT(elapsed, milliseconds(1500));
}

// low_speed: the drip gives about 20 bytes per second, far under 1000, so the check ends it once
// its 300 ms window has passed, long before the 3000 ms deadline. deadline: with no speed limit,
// the 400 ms deadline alone ends it.
INSTANTIATE_TEST_SUITE_P(Limits, SlowHostTest,
                         testing::Values(SlowHostCase{"low_speed",
                                                      {.idle = milliseconds(200),
                                                       .deadline = milliseconds(3000),
                                                       .lowSpeedBytesPerSecond = 1000,
                                                       .lowSpeedWindow = milliseconds(300)},
                                                      FailureKind::tooSlow},
                                         SlowHostCase{"deadline",
                                                      {.idle = milliseconds(200),
                                                       .deadline = milliseconds(400)},
                                                      FailureKind::timedOut}),
                         testing_support::CaseName());

TEST_F(SlowHostTest, FastEnoughAnswerPassesTheLowSpeedLimit) {
  // 2 MB arrive far faster than 1000 bytes per 100 ms.
  const TransferLimits limits{.lowSpeedBytesPerSecond = 1000, .lowSpeedWindow = milliseconds(100)};
  // Idle and deadline keep their defaults; the body must come whole, so the speed check leaves a
  // transfer that is fast enough alone.
  const NetResult result = downloadResult(server().address("/bytes/2000000"), {}, limits);
  ASSERT_TRUE(result.ok()) << result.failure().detail;
  EXPECT_EQ(result->body.size(), 2000000u);
}

// Only a 150 ms time-out is set, yet the floor is 600 ms, four times that: the time-out must run
// out once in each of four phases before timedOut is reported, and the 1600 ms ceiling keeps the
// total bounded although the drip never stops.
TEST_F(SlowHostTest, CredentialFetchOfADrippingHostEndsWithinFourPhases) {
  ComHttpOptions options;
  options.timeout = milliseconds(150);
  const auto start = Clock::now();
  const NetResult result = comHttpFetchResult(server().address("/drip"), options);
  const auto elapsed = Clock::now() - start;
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().kind, FailureKind::timedOut) << result.failure().detail;
  EXPECT_GE(elapsed, milliseconds(600));
  EXPECT_LT(elapsed, milliseconds(1600));
}

}  // namespace
}  // namespace tessaly
