/*
 * Checks download against the shared loopback server: a body comes back only for a successful
 * answer within kMaxBodyBytes, after any redirects, and every failure gives an empty string. Two
 * tests with their own server check that the request path is percent-escaped byte by byte and that
 * a stop request ends a download stalled on a listener that never answers.
 */
#include "net/download.h"

#include <gtest/gtest.h>

#include <thread>

#include "loopback_server.h"
#include "net/web_client.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using testing_support::LoopbackServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct DownloadCase {
  const char* label;
  std::string path;
  std::string expected;
};

class DownloadTest : public testing_support::LoopbackServerTest,
                     public testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadTest, GivesTheBodyOrNothing) {
  EXPECT_EQ(download(server().address(GetParam().path)), GetParam().expected);
}

// One byte over kMaxBodyBytes must give nothing at all, not a cut body.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadTest,
    testing::Values(DownloadCase{"picture bytes", "/bytes/5", "xxxxx"},
                    DownloadCase{"redirect followed", "/redirect/2", "arrived"},
                    DownloadCase{"not found is no picture", "/status/404", ""},
                    DownloadCase{"server error is no picture", "/status/500", ""},
                    DownloadCase{"over the cap", "/bytes/" + std::to_string(kMaxBodyBytes + 1),
                                 ""}),
    testing_support::CaseName());

TEST(DownloadWireTest, ChineseCharactersAndBlanksAreEscaped) {
  LoopbackServer server;
  // "图片" in GBK
  EXPECT_EQ(download(server.address("/img/\xCD\xBC\xC6\xAC a.jpg")), "echo body");
  // Each byte above ASCII and the blank become %XX escapes with capital hex digits.
  EXPECT_EQ(server.last().target, "/img/%CD%BC%C6%AC%20a.jpg");
}

TEST(DownloadWireTest, StopRequestEndsAStalledDownloadPromptly) {
  testing_support::SilentListener silent;
  std::stop_source source;
  Clock::time_point returned;
  std::string body = "not yet";
  std::thread caller([&] {
    body = download(silent.address("/never.jpg"), source.get_token());
    returned = Clock::now();
  });
  // The stop is requested 150 ms in, while the download is still waiting for an answer.
  std::this_thread::sleep_for(milliseconds(150));
  const auto stopped = Clock::now();
  source.request_stop();
  caller.join();
  EXPECT_EQ(body, "");
  // download must return within 100 ms of the stop request.
  EXPECT_LT(returned - stopped, milliseconds(100));
}

}  // namespace
}  // namespace tessaly
