/*
 * Drives comHttpFetch against the shared loopback server and reads back what the server recorded.
 * The tests fix the request it sends: the method, a referrer under the header name "Referrer",
 * fixed Accept and language headers, a form content type, and an optional cookie and body. They
 * also fix that cookies the server sets are appended to the caller's text, that error pages still
 * come back as text, and that the time-out and the stop token end a fetch with an empty result.
 * forget() runs before each test, so last() is this test's request.
 */
#include "net/com_http_fetch.h"

#include <gtest/gtest.h>

#include <thread>

#include "loopback_server.h"

namespace tessaly {
namespace {

using testing_support::LoopbackServer;
using testing_support::SeenRequest;
using testing_support::SilentListener;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class ComHttpFetchTest : public testing_support::LoopbackServerTest {};

TEST_F(ComHttpFetchTest, GetCarriesReferrerAcceptLanguageAndAFormContentType) {
  const std::string address = server().address("/vantor_api//app3.xml");
  EXPECT_EQ(comHttpFetch(address), "echo body");
  const SeenRequest seen = server().last();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/vantor_api//app3.xml");
  // With no options the referrer is the fetched address itself.
  EXPECT_EQ(seen.header("Referrer"), address);
  // Only the spelling "Referrer" goes out; the usual "Referer" header must not be sent.
  EXPECT_EQ(seen.count("Referer"), 0u);
  EXPECT_EQ(seen.header("Accept"),
            "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
            "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*");
  EXPECT_EQ(seen.header("Accept-Language"), "zh-cn");
  EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.count("Cookie"), 0u);
}

TEST_F(ComHttpFetchTest, GivenReferrerCookieAndPostBodyAreSent) {
  ComHttpOptions options;
  // Given in lower case, the method must reach the server upper-cased.
  options.method = "post";
  options.body = "k=1";
  options.cookie = "session=7";
  options.referrer = "http://from.localhost/";
  EXPECT_EQ(comHttpFetch(server().address("/form"), options), "echo body");
  const SeenRequest seen = server().last();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, "k=1");
  EXPECT_EQ(seen.header("Referrer"), "http://from.localhost/");
  EXPECT_EQ(seen.header("Cookie"), "session=7");
}

TEST_F(ComHttpFetchTest, ReturnedCookiesContinueTheGivenText) {
  ComHttpOptions options;
  std::string cookies = "x=0";
  // Of the four Set-Cookie lines the /cookies route sends, only a=1 and b=2 are expected, added
  // after the given "x=0" with "; " between them.
  options.returnedCookies = &cookies;
  EXPECT_EQ(comHttpFetch(server().address("/cookies"), options), "cookies");
  EXPECT_EQ(cookies, "x=0; a=1; b=2");
}

TEST_F(ComHttpFetchTest, ErrorStatusReturnsTheErrorPage) {
  // A 404 still yields the body of the error page rather than an empty string.
  EXPECT_EQ(comHttpFetch(server().address("/status/404")), "error page 404");
}

TEST_F(ComHttpFetchTest, AddressWithoutSchemeFails) {
  const std::string address = server().address("/page");
  EXPECT_EQ(comHttpFetch(address.substr(7)), "");
  EXPECT_TRUE(server().seen().empty());
}

TEST_F(ComHttpFetchTest, SilentServerEndsAfterThePhaseTimeOut) {
  SilentListener silent;
  ComHttpOptions options;
  // The silent listener never answers, so only the 300 ms time-out ends the fetch; the 1300 ms
  // bound leaves one second of slack.
  options.timeout = milliseconds(300);
  const auto start = Clock::now();
  EXPECT_EQ(comHttpFetch(silent.address("/never"), options), "");
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(300));
  EXPECT_LT(elapsed, milliseconds(1300));
}

TEST_F(ComHttpFetchTest, DataThatKeepsComingIsNotCutByThePhaseTimeOut) {
  // A slow answer whose pieces arrive within the time-out runs past it: the
  // time-out is per wait, not for the whole exchange. The drip never ends,
  // so the caller stops it.
  ComHttpOptions options;
  options.timeout = milliseconds(300);
  // The drip writes a byte every 50 ms, well inside 300 ms, so only the stop requested at 900 ms
  // ends the fetch.
  std::stop_source source;
  const auto start = Clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(900));
    source.request_stop();
  });
  EXPECT_EQ(comHttpFetch(server().address("/drip"), options, source.get_token()), "");
  stopper.join();
  EXPECT_GE(Clock::now() - start, milliseconds(900));
}

}  // namespace
}  // namespace tessaly
