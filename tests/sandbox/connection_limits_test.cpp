#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "raw_connection.h"
#include "sandbox/request_log.h"
#include "sandbox_client.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing_support::RawConnection;
using testing_support::SandboxClient;
using Clock = std::chrono::steady_clock;

std::string halfRequest(const SandboxServer& sandbox) {
  return "GET / HTTP/1.1\r\nHost: " + sandbox.hostName("shop1") + "\r\nUser-Agent: stalled";
}

// Clients that send half a request and wait hold no serving thread: a
// normal request is answered at once while far more of them are open than
// there are serving threads.
TEST(SandboxConnectionLimitsTest, AnswersWhileManyClientsStall) {
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.start());
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int i = 0; i < 600; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(sandbox.port()));
    ASSERT_TRUE(stalled.back()->connected());
    ASSERT_TRUE(stalled.back()->send(halfRequest(sandbox)));
  }
  SandboxClient client(sandbox, "shop1");
  const auto start = Clock::now();
  const auto result = client.get("/index.htm");
  const auto took = Clock::now() - start;
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // Served in milliseconds; a starved sandbox took 7 s here. The bound
  // leaves room for a loaded machine under Wine, where it once took 1.1 s.
  EXPECT_LT(took, 3s);
}

struct CutOffCase {
  const char* label;
  std::string request;  // {{HOST}} stands for the Host header's value
};

class SandboxCutOffTest : public testing::TestWithParam<CutOffCase> {};

// A request that does not arrive whole within its time limits loses its
// connection, and never before the limit.
TEST_P(SandboxCutOffTest, ClosesAfterTheLimit) {
  SandboxOptions options;
  options.limits.header = 300ms;
  options.limits.body = 300ms;
  SandboxServer sandbox(options);
  ASSERT_TRUE(sandbox.start());
  std::string request = GetParam().request;
  if (const auto host = request.find("{{HOST}}"); host != std::string::npos)
    request.replace(host, 8, sandbox.hostName("shop1"));
  // The sandbox's clock starts when it accepts the connection, so ours
  // starts before connecting.
  const auto start = Clock::now();
  RawConnection connection(sandbox.port());
  ASSERT_TRUE(connection.connected());
  ASSERT_TRUE(connection.send(request));
  bool closed = false;
  const std::string answer = connection.receiveUntilClosed(10s, closed);
  EXPECT_TRUE(closed);
  EXPECT_GE(Clock::now() - start, 300ms);
  EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SandboxCutOffTest,
    testing::Values(CutOffCase{"nothing_sent", ""},
                    CutOffCase{"half_a_header", "GET / HTTP/1.1\r\nHost: {{HOST}}\r\n"},
                    CutOffCase{"header_dripping_in_pieces", "GET / HTTP/1.1\r\nHost: {{HOST}}"},
                    CutOffCase{"body_shorter_than_its_length",
                               "POST /echo HTTP/1.1\r\nHost: {{HOST}}\r\n"
                               "Content-Length: 100\r\n\r\nonly ten.."}),
    testing_support::CaseName());

struct RefusalCase {
  const char* label;
  std::string request;
  std::string statusLine;
};

class SandboxRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Requests over the size limits are answered with their status at once,
// before their body is read.
TEST_P(SandboxRefusalTest, AnswersWithTheLimitsStatus) {
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.start());
  RawConnection connection(sandbox.port());
  ASSERT_TRUE(connection.connected());
  ASSERT_TRUE(connection.send(GetParam().request));
  bool closed = false;
  const std::string answer = connection.receiveUntilClosed(5s, closed);
  EXPECT_EQ(answer.substr(0, GetParam().statusLine.size()), GetParam().statusLine) << answer;
}

const ConnectionLimits kDefaultLimits;

INSTANTIATE_TEST_SUITE_P(
    Requests, SandboxRefusalTest,
    testing::Values(RefusalCase{"body_over_the_limit",
                                "POST /echo HTTP/1.1\r\nHost: shop1.localhost\r\nContent-Length: " +
                                    std::to_string(kDefaultLimits.bodyBytes + 1) + "\r\n\r\n",
                                "HTTP/1.1 413 "},
                    RefusalCase{
                        "body_at_the_limit_is_read",
                        "POST /fault/empty HTTP/1.1\r\nHost: shop1.localhost\r\nConnection: "
                        "close\r\nContent-Length: 4\r\n\r\nbody",
                        "HTTP/1.1 200 "},
                    RefusalCase{"header_over_the_limit",
                                "GET / HTTP/1.1\r\nHost: shop1.localhost\r\nX-Filler: " +
                                    std::string(kDefaultLimits.headerBytes, 'f'),
                                "HTTP/1.1 431 "}),
    testing_support::CaseName());

// The record of requests stays within its bytes when every request brings
// a large body, and within its count when they are small; the newest stay.
TEST(SandboxRequestLogTest, KeepsWithinBytesAndCount) {
  RequestLog log(100, 1024 * 1024);
  RecordedRequest large;
  large.body.assign(64 * 1024, 'b');
  for (int i = 0; i < 100; ++i) {
    large.path = "/" + std::to_string(i);
    log.add(large);
  }
  EXPECT_LE(log.bytes(), 1024u * 1024u);
  auto kept = log.snapshot();
  ASSERT_GE(kept.size(), 10u);
  EXPECT_LT(kept.size(), 16u);
  EXPECT_EQ(kept.back().path, "/99");

  RecordedRequest small;
  for (int i = 0; i < 150; ++i) {
    small.path = "/" + std::to_string(i);
    log.add(small);
  }
  kept = log.snapshot();
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept.front().path, "/50");
  log.clear();
  EXPECT_EQ(log.bytes(), 0u);
}

}  // namespace
}  // namespace tessaly
