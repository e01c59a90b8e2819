/*
 * Drives the sandbox's fault routes (status, empty, redirect, drip, reset, close, huge, hang), its
 * answer delay, its /echo route and its record of requests, checking what a client sees and how
 * long it takes. Most tests share one sandbox through sharedSandbox(); those that stop the server,
 * change its delay, read its record of requests or measure processor time start their own, so
 * requests and threads of other tests do not disturb them. Timings use steady_clock and leave room
 * for slow machines.
 */
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "raw_connection.h"
#include "sandbox_client.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing_support::SandboxClient;
using testing_support::sharedSandbox;

using Clock = std::chrono::steady_clock;

struct StatusCase {
  const char* label;
  std::string target;
  int status;
  std::string body;
};

class SandboxFaultStatusTest : public testing::TestWithParam<StatusCase> {};

// The body is compared whole, the closing newline included.
TEST_P(SandboxFaultStatusTest, AnswersWithStatusAndBody) {
  SandboxClient client(sharedSandbox(), "shop2");
  const auto result = client.get(GetParam().target);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, GetParam().status);
  EXPECT_EQ(result->body, GetParam().body);
}

// A status number outside the range the sandbox accepts, such as 99, falls through to the same 404
// and text as an unknown fault name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SandboxFaultStatusTest,
    testing::Values(
        StatusCase{"not found", "/fault/status/404", 404, "status 404 from the sandbox\n"},
        StatusCase{"server error", "/fault/status/500", 500, "status 500 from the sandbox\n"},
        StatusCase{"empty body", "/fault/empty", 200, ""},
        StatusCase{"unknown fault", "/fault/nothing", 404, "no such fault\n"},
        StatusCase{"status out of range", "/fault/status/99", 404, "no such fault\n"}),
    testing_support::CaseName());

TEST(SandboxFaultTest, RedirectChainEndsAndTheLoopNeverDoes) {
  SandboxClient client(sharedSandbox(), "img");
  // With following on, the three steps of /fault/redirect/3 are followed to their end and only the
  // final 200 answer is seen.
  client.client().set_follow_location(true);
  const auto chain = client.get("/fault/redirect/3");
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->status, 200);
  EXPECT_EQ(chain->body, "redirected\n");

  SandboxClient plain(sharedSandbox(), "img");
  // This client does not follow, so one step shows the counter rising from n=7 to n=8 in Location.
  const auto step = plain.get("/fault/redirect-loop?n=7");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->status, 302);
  EXPECT_EQ(step->get_header_value("Location"), "/fault/redirect-loop?n=8");
  // The following client again: the loop never ends, so the client's redirect limit makes the call
  // fail rather than hang.
  const auto loop = client.get("/fault/redirect-loop");
  EXPECT_FALSE(loop) << "a client that follows redirects gives up";
}

TEST(SandboxFaultTest, DripSendsOneByteAtATime) {
  SandboxClient client(sharedSandbox(), "gw");
  const auto start = Clock::now();
  // The 280 ms bound holds only if the sandbox waits about 60 ms for each of the five bytes (5 ×
  // 60 = 300 ms) rather than only between them (4 × 60 = 240 ms).
  const auto result = client.get("/fault/drip?bytes=5&ms=60");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, "ddddd");
  EXPECT_GE(Clock::now() - start, 280ms);
}

TEST(SandboxFaultTest, ResetCutsTheBodyShort) {
  SandboxClient client(sharedSandbox(), "gw");
  std::size_t received = 0;
  // A content receiver counts bytes as they arrive, so the part that came before the reset is
  // measured even though the call as a whole fails.
  const auto result = client.client().Get("/fault/reset?bytes=20000", client.hostHeader(),
                                          [&](const char*, std::size_t length) {
                                            received += length;
                                            return true;
                                          });
  EXPECT_FALSE(result);
  EXPECT_LT(received, 20000u);
}

TEST(SandboxFaultTest, CloseEndsTheConnectionWithoutAByteOfAnswer) {
  testing_support::RawConnection connection(sharedSandbox().port());
  ASSERT_TRUE(connection.connected());
  ASSERT_TRUE(connection.send(
      "GET /fault/close HTTP/1.1\r\nHost: " + sharedSandbox().hostName("gw") + "\r\n\r\n"));
  bool closed = false;
  // An empty answer with closed set means the connection ended before even a status line was sent.
  EXPECT_EQ(connection.receiveUntilClosed(10s, closed), "");
  EXPECT_TRUE(closed);
}

TEST(SandboxFaultTest, HugeBodyHasTheSizeAsked) {
  SandboxClient client(sharedSandbox(), "gw");
  const auto result = client.get("/fault/huge?mib=3");
  ASSERT_TRUE(result);
  // 3u << 20 is 3 × 1,048,576 = 3,145,728 bytes; the header must announce the same count the body
  // delivers.
  EXPECT_EQ(result->body.size(), 3u << 20);
  EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(3u << 20));
}

// The processor time the whole test process spends while it sleeps for
// `wait`: a serving thread that spins shows up here.
std::chrono::nanoseconds processorTimeDuring(std::chrono::milliseconds wait) {
  // CLOCK_PROCESS_CPUTIME_ID counts processor time of every thread in this process, which holds
  // the sandbox's serving threads too, since the server runs inside the test.
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  const auto before = now();
  // Sleeping uses almost no processor time, so what is measured comes from other threads.
  std::this_thread::sleep_for(wait);
  return now() - before;
}

struct HugeCase {
  const char* label;
  std::string mib;
  int status;
};

class SandboxHugeEdgeTest : public testing::TestWithParam<HugeCase> {};

// 0 MiB, or a count whose bytes wrap to 0, must neither hang the client nor
// leave a serving thread spinning.
TEST_P(SandboxHugeEdgeTest, AnswersAndLeavesNoThreadBusy) {
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.start());
  SandboxClient client(sandbox, "gw");
  // A 2 s read timeout turns a hanging answer into a failed call instead of a stalled test.
  client.client().set_read_timeout(2, 0);
  const auto result = client.get("/fault/huge?mib=" + GetParam().mib);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, GetParam().status);
  if (result->status == 200) {
    EXPECT_EQ(result->body, "");
  }
  // Under 100 ms of processor time in 300 ms of sleep: one thread spinning on a zero-length body
  // would use close to the whole 300 ms.
  EXPECT_LT(processorTimeDuring(300ms), 100ms);
}

// 17592186044416 is 2^44; times 2^20 bytes per MiB it gives 2^64, which is 0 in 64-bit arithmetic,
// and it is refused with 400 instead of served as an empty body.
INSTANTIATE_TEST_SUITE_P(Sizes, SandboxHugeEdgeTest,
                         testing::Values(HugeCase{"zero", "0", 200},
                                         HugeCase{"wraps_to_zero", "17592186044416", 400}),
                         testing_support::CaseName());

// More abandoned requests than the sandbox has threads: each one must be let
// go when its client leaves, or the last request would never be answered.
TEST(SandboxFaultTest, HangingRequestsEndWhenTheirClientsLeave) {
  std::vector<std::thread> clients;
  // Each client gives up after its 200 ms timeout and closes, so the sandbox must notice the
  // closed connection to free the thread that waits on /fault/hang.
  for (int i = 0; i < 60; ++i) {
    clients.emplace_back([] {
      SandboxClient client(sharedSandbox(), "maker");
      // 0 seconds and 200,000 microseconds, that is 200 ms.
      client.client().set_read_timeout(0, 200000);
      EXPECT_FALSE(client.get("/fault/hang"));
    });
  }
  for (std::thread& t : clients) t.join();
  SandboxClient client(sharedSandbox(), "maker");
  client.client().set_read_timeout(3, 0);
  const auto start = Clock::now();
  // Sent only after all 60 clients are joined; a thread still held by a hang shows here as an
  // answer over 2 s or none within the 3 s timeout.
  const auto result = client.get("/news.html");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST(SandboxFaultTest, StopEndsAHangingRequestPromptly) {
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.start());
  std::thread waiting([&] {
    SandboxClient client(sandbox, "gw");
    client.client().set_read_timeout(30, 0);
    client.get("/fault/hang");
  });
  // The pause lets the hanging request reach the sandbox before stop(); stop() must then end
  // within 3 s, although the client would wait 30 s.
  std::this_thread::sleep_for(200ms);
  const auto start = Clock::now();
  sandbox.stop();
  EXPECT_LT(Clock::now() - start, 3s);
  // Joined after the timing, so the client's own return is not counted against stop().
  waiting.join();
}

TEST(SandboxFaultTest, LatencyDelaysEveryAnswer) {
  // The second field is the delay in milliseconds added before every answer.
  SandboxServer sandbox(SandboxOptions{0, 150, {}});
  ASSERT_TRUE(sandbox.start());
  SandboxClient client(sandbox, "maker");
  auto start = Clock::now();
  ASSERT_TRUE(client.get("/news.html"));
  EXPECT_GE(Clock::now() - start, 150ms);
  // The delay can be changed on a running sandbox and takes effect for the next request.
  sandbox.setLatencyMs(0);
  start = Clock::now();
  ASSERT_TRUE(client.get("/news.html"));
  EXPECT_LT(Clock::now() - start, 150ms);
}

// A copy run opens many connections at once; delayed answers must not make
// them queue for serving threads or for the accept queue: every request is
// taken in before the first delay is over.
TEST(SandboxFaultTest, DelayedAnswersHoldManyConnectionsAtOnce) {
  constexpr int kConnections = 120;
  constexpr auto kLatency = 3s;
  // The delay is passed in whole milliseconds, 3000 here.
  SandboxServer sandbox(
      SandboxOptions{0, static_cast<int>(std::chrono::milliseconds(kLatency).count()), {}});
  ASSERT_TRUE(sandbox.start());
  // Not std::latch: MinGW's libstdc++ waits on it through a condition
  // variable that can miss the last arrival's wake-up.
  std::mutex readyMutex;
  std::condition_variable allReady;
  int ready = 0;
  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  for (int i = 0; i < kConnections; ++i) {
    clients.emplace_back([&] {
      SandboxClient client(sandbox, "maker");
      {
        // Each thread builds its client, then waits until all 120 have arrived, so the requests go
        // out together; the last arrival wakes the others.
        std::unique_lock lock(readyMutex);
        if (++ready == kConnections) allReady.notify_all();
        allReady.wait(lock, [&] { return ready == kConnections; });
      }
      // Atomic because all 120 threads add to it.
      answered += client.get("/news.html") ? 1 : 0;
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(answered.load(), kConnections);
  const std::vector<RecordedRequest> taken = sandbox.requests();
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kConnections));
  // If requests were taken in one after another behind the 3 s delay, the first and last receipt
  // times would lie at least 3 s apart.
  const auto [first, last] = std::minmax_element(
      taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  EXPECT_LT(last->time - first->time, kLatency);
}

TEST(SandboxEchoTest, EchoesTheRequestAndSetsCookiesAsAsked) {
  SandboxClient client(sharedSandbox(), "shop1");
  httplib::Headers headers = client.hostHeader();
  headers.emplace("X-Probe", "probe value");
  // Two cookie parameters, decoded from the query: "a=1; path=/" and "c=3", each expected below as
  // its own Set-Cookie header in the order given.
  const auto result = client.client().Post("/echo?cookie=a=1;%20path=/&cookie=c=3", headers,
                                           "k=v&x=y", "application/x-www-form-urlencoded");
  ASSERT_TRUE(result);
  // rfind from position 0 tests for a prefix: the echo starts with the method and the target
  // exactly as sent.
  EXPECT_EQ(result->body.rfind("POST /echo?cookie=a=1;%20path=/&cookie=c=3\n", 0), 0u)
      << result->body;
  EXPECT_NE(result->body.find("X-Probe: probe value\n"), std::string::npos);
  // The form body closes the echo; "k=v&x=y" is 7 bytes.
  EXPECT_EQ(result->body.substr(result->body.size() - 7), "k=v&x=y");
  ASSERT_EQ(result->get_header_value_count("Set-Cookie"), 2u);
  EXPECT_EQ(result->get_header_value("Set-Cookie", 0), "a=1; path=/");
  EXPECT_EQ(result->get_header_value("Set-Cookie", 1), "c=3");
}

// A cookie value that holds a line break would add header lines of its own.
TEST(SandboxEchoTest, CookieCannotAddHeaders) {
  SandboxClient client(sharedSandbox(), "shop1");
  // %0D%0A and %0A decode to line breaks; with a count of 0 expected, such a cookie is dropped
  // whole, not cut at the break.
  const auto result = client.get("/echo?cookie=a=1%0D%0AX-Injected:%20yes&cookie=b=2%0Ac:3");
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->has_header("X-Injected"));
  EXPECT_EQ(result->get_header_value_count("Set-Cookie"), 0u);
}

// Large bodies are received but not kept whole, or every large upload would
// stay in the record of requests.
TEST(SandboxRecordTest, KeepsOnlyTheStartOfLargeBodies) {
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.start());
  SandboxClient client(sandbox, "shop1");
  // 4u << 20 is 4,194,304 bytes, well over what one record keeps.
  const std::string body(4u << 20, 'b');
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(client.client().Post("/fault/empty", client.hostHeader(), body, "text/plain"));
  const auto requests = sandbox.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(request.bodySize, body.size());
    // bodySize keeps the full count while body holds exactly kRecordedBodyBytes from the start.
    EXPECT_EQ(request.body.size(), kRecordedBodyBytes);
    EXPECT_EQ(request.body, body.substr(0, request.body.size()));
  }
}

TEST(SandboxRecordTest, RecordsWhatWasReceived) {
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.start());
  SandboxClient client(sandbox, "item");
  httplib::Headers headers = client.hostHeader();
  headers.emplace("Referer", "http://item.localhost/");
  ASSERT_TRUE(client.client().Get("/item.htm?id=610000001001&x=a%20b", headers));
  ASSERT_TRUE(client.client().Post("/echo", client.hostHeader(), "body", "text/plain"));
  const auto requests = sandbox.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].host, sandbox.hostName("item"));
  EXPECT_EQ(requests[0].path, "/item.htm");
  // target keeps the query as sent, while query holds the decoded pairs in their order, %20
  // becoming a blank.
  EXPECT_EQ(requests[0].target, "/item.htm?id=610000001001&x=a%20b");
  const std::vector<std::pair<std::string, std::string>> query{{"id", "610000001001"},
                                                               {"x", "a b"}};
  EXPECT_EQ(requests[0].query, query);
  // The lookup ignores case: the request sent "Referer".
  EXPECT_EQ(requests[0].header("referer"), "http://item.localhost/");
  EXPECT_EQ(requests[0].header("REMOTE_ADDR"), "") << "only headers that came over the wire";
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, "body");
  sandbox.clearRequests();
  EXPECT_TRUE(sandbox.requests().empty());
}

}  // namespace
}  // namespace tessaly
