// The reasons the three transfers give when there is no answer, and the
// limits that bound a slow host.
#include "net/net_result.h"

#include <gtest/gtest.h>

#include <functional>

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

struct ReasonCase {
  const char* label;
  std::function<NetResult(const LoopbackServer&)> transfer;
  NetFailure failure;
  long status;
  std::string body;
};

class NetReasonTest : public testing_support::LoopbackServerTest,
                      public testing::WithParamInterface<ReasonCase> {};

TEST_P(NetReasonTest, ResultNamesWhatHappened) {
  const ReasonCase& c = GetParam();
  const NetResult result = c.transfer(server());
  EXPECT_EQ(result.failure, c.failure) << result.message;
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.body, c.body);
  EXPECT_EQ(result.message.empty(), c.failure == NetFailure::none) << result.message;
}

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
  testing_support::RawCapture server(std::move(reply));
  return picture ? downloadResult(server.address("/a.jpg")) : fetchResult(server.address("/x"));
}

std::stop_token stoppedToken() {
  std::stop_source source;
  source.request_stop();
  return source.get_token();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetReasonTest,
    testing::Values(
        ReasonCase{"fetch_answer", [](auto& s) { return fetchResult(s.address("/page")); },
                   NetFailure::none, 200, "echo body"},
        ReasonCase{"fetch_error_page_is_an_answer",
                   [](auto& s) { return fetchResult(s.address("/status/404")); }, NetFailure::none,
                   404, "error page 404"},
        ReasonCase{"download_error_page_is_a_bad_status",
                   [](auto& s) { return downloadResult(s.address("/status/404")); },
                   NetFailure::badStatus, 404, ""},
        ReasonCase{"com_fetch_error_page_is_an_answer",
                   [](auto& s) { return comHttpFetchResult(s.address("/status/500")); },
                   NetFailure::none, 500, "error page 500"},
        ReasonCase{"nobody_listening", [](auto&) { return fetchResult(closedPortAddress()); },
                   NetFailure::refused, 0, ""},
        ReasonCase{"unsupported_method",
                   [](auto& s) { return fetchResult(s.address("/page"), withMethod("HEAD")); },
                   NetFailure::invalidRequest, 0, ""},
        ReasonCase{"no_http_scheme", [](auto&) { return downloadResult("ftp://127.0.0.1/a"); },
                   NetFailure::invalidRequest, 0, ""},
        ReasonCase{"over_the_cap",
                   [](auto& s) {
                     return fetchResult(s.address("/bytes/" + std::to_string(kMaxBodyBytes + 1)));
                   },
                   NetFailure::tooLarge, 200, ""},
        ReasonCase{"closed_without_answering", [](auto&) { return closedAfter("", false); },
                   NetFailure::connectionLost, 0, ""},
        ReasonCase{"body_cut_short",
                   [](auto&) {
                     return closedAfter("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nGIF89a",
                                        true);
                   },
                   NetFailure::connectionLost, 200, ""},
        ReasonCase{"redirect_loop", [](auto& s) { return downloadResult(s.address("/loop")); },
                   NetFailure::other, 302, ""},
        ReasonCase{
            "time_out",
            [](auto& s) { return fetchResult(s.address("/drip"), withTimeout(milliseconds(200))); },
            NetFailure::timedOut, 200, ""},
        ReasonCase{"stopped",
                   [](auto& s) { return fetchResult(s.address("/page"), {}, stoppedToken()); },
                   NetFailure::stopped, 0, ""}),
    testing_support::CaseName());

// A host that sends one byte every 50 ms: each byte restarts the idle clock,
// so only the low-speed limit or the deadline ends the transfer.
struct SlowHostCase {
  const char* label;
  TransferLimits limits;
  NetFailure failure;
};

class SlowHostTest : public testing_support::LoopbackServerTest,
                     public testing::WithParamInterface<SlowHostCase> {};

TEST_P(SlowHostTest, DripIsCutOffInBoundedTime) {
  const auto start = Clock::now();
  const NetResult result = downloadResult(server().address("/drip"), {}, GetParam().limits);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(result.failure, GetParam().failure) << result.message;
  EXPECT_EQ(result.body, "");
  EXPECT_GE(elapsed, milliseconds(300));
  EXPECT_LT(elapsed, milliseconds(1500));
}

INSTANTIATE_TEST_SUITE_P(Limits, SlowHostTest,
                         testing::Values(SlowHostCase{"low_speed",
                                                      {.idle = milliseconds(200),
                                                       .deadline = milliseconds(3000),
                                                       .lowSpeedBytesPerSecond = 1000,
                                                       .lowSpeedWindow = milliseconds(300)},
                                                      NetFailure::tooSlow},
                                         SlowHostCase{"deadline",
                                                      {.idle = milliseconds(200),
                                                       .deadline = milliseconds(400)},
                                                      NetFailure::timedOut}),
                         testing_support::CaseName());

TEST_F(SlowHostTest, FastEnoughAnswerPassesTheLowSpeedLimit) {
  // 2 MB arrive far faster than 1000 bytes per 100 ms.
  const TransferLimits limits{.lowSpeedBytesPerSecond = 1000, .lowSpeedWindow = milliseconds(100)};
  const NetResult result = downloadResult(server().address("/bytes/2000000"), {}, limits);
  EXPECT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(result.body.size(), 2000000u);
}

TEST_F(SlowHostTest, CredentialFetchOfADrippingHostEndsWithinFourPhases) {
  ComHttpOptions options;
  options.timeout = milliseconds(150);
  const auto start = Clock::now();
  const NetResult result = comHttpFetchResult(server().address("/drip"), options);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(result.failure, NetFailure::timedOut) << result.message;
  EXPECT_GE(elapsed, milliseconds(600));
  EXPECT_LT(elapsed, milliseconds(1600));
}

}  // namespace
}  // namespace tessaly
