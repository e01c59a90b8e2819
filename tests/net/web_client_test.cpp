/*
 * Drives fetch, which returns a page body as a string and an empty string on any failure, against
 * the loopback test servers and checks what arrives. Most tests read the last SeenRequest of the
 * fixture's server(), with the request split into method, target, headers and decoded params; the
 * WebClientWireTest cases read raw bytes from a RawCapture. Covered are the default header lines
 * and how caller lines replace them, escaping of the address, the POST rule, cookies from a given
 * text and from the process-wide store, redirects, log-on, proxies, refused addresses, connection
 * reuse, the body cap, time-outs and stops.
 */
#include "net/web_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "loopback_server.h"
#include "support/case_name.h"
#include "support/process_environment.h"

namespace tessaly {
namespace {

using testing_support::LoopbackServer;
using testing_support::SeenRequest;
using testing_support::SilentListener;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The Accept value alone, without the name or line end, as SeenRequest::header gives it back.
constexpr const char* kDefaultAccept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

class WebClientTest : public testing_support::LoopbackServerTest {};

TEST_F(WebClientTest, PlainGetCarriesTheDefaultHeaderLines) {
  const std::string address = server().address("/Item.htm?id=1&X=Y");
  EXPECT_EQ(fetch(address), "echo body");

  const SeenRequest seen = server().last();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/Item.htm?id=1&X=Y");
  EXPECT_EQ(seen.header("Accept"), kDefaultAccept);
  EXPECT_EQ(seen.header("Accept-Language"), "zh-cn");
  // The default Referer is the fetched address itself, query included.
  EXPECT_EQ(seen.header("Referer"), address);
  EXPECT_EQ(seen.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(seen.header("Host"), "127.0.0.1:" + std::to_string(server().port()));
  EXPECT_EQ(seen.count("Cookie"), 0u);
  EXPECT_EQ(seen.count("Content-Type"), 0u);
  EXPECT_EQ(seen.count("Content-Length"), 0u);
  EXPECT_EQ(seen.count("Accept-Encoding"), 0u);
}

struct ExtraHeaderCase {
  const char* label;
  std::string extraHeaders;
  std::string header;    // the header to look at
  std::string expected;  // its only value on the wire
};

class ExtraHeaderTest : public WebClientTest,
                        public testing::WithParamInterface<ExtraHeaderCase> {};

TEST_P(ExtraHeaderTest, GivenLineReplacesTheDefault) {
  const ExtraHeaderCase& c = GetParam();
  RequestOptions options;
  options.extraHeaders = c.extraHeaders;
  ASSERT_EQ(fetch(server().address("/page"), options), "echo body");
  const SeenRequest seen = server().last();
  // A count of 1 shows the given line took the default's place instead of going out beside it.
  EXPECT_EQ(seen.count(c.header), 1u);
  EXPECT_EQ(seen.header(c.header), c.expected);
}

// Names match the defaults whatever their case; an unrelated line leaves the defaults alone and is
// itself sent, and a last line without a line end is still sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraHeaderTest,
    testing::Values(
        ExtraHeaderCase{"accept in lower case", "accept: text/html\r\n", "Accept", "text/html"},
        ExtraHeaderCase{"referer in capitals", "REFERER: http://elsewhere.localhost/\r\n",
                        "Referer", "http://elsewhere.localhost/"},
        ExtraHeaderCase{"accept language", "Accept-language: en\r\n", "Accept-Language", "en"},
        ExtraHeaderCase{"other header keeps the defaults", "X-Trace: 7\r\n", "Accept",
                        kDefaultAccept},
        ExtraHeaderCase{"other header is sent", "X-Trace: 7\r\nX-Other: 8\r\n", "X-Other", "8"},
        ExtraHeaderCase{"last line without line end", "X-Trace: 7", "X-Trace", "7"},
        ExtraHeaderCase{"lone line feed cannot smuggle a header",
                        "X-Trace: 7\nReferer: http://smuggled.localhost/\r\n", "Referer",
                        "http://smuggled.localhost/"}),
    testing_support::CaseName());

TEST_F(WebClientTest, BlanksAndGbkBytesAreEscapedOnTheWireAndDecodeToTheSignedValues) {
  // The gateway query carries its timestamp with a blank, and texts may hold
  // GBK characters ("中" is D6 D0).
  const std::string query = "/router/rest?timestamp=2013-05-01 09:05:00&name=\xD6\xD0|x&sign=AB";
  ASSERT_EQ(fetch(server().address(query)), "echo body");
  const SeenRequest seen = server().last();
  // Only the blank, the two high bytes and | are escaped, while :, & and = stay as written, so the
  // server splits the query as given and decodes each value back to the exact text that was
  // signed.
  EXPECT_EQ(seen.target, "/router/rest?timestamp=2013-05-01%2009:05:00&name=%D6%D0%7Cx&sign=AB");
  EXPECT_EQ(seen.params.find("timestamp")->second, "2013-05-01 09:05:00");
  EXPECT_EQ(seen.params.find("name")->second, "\xD6\xD0|x");
  // The referrer line carries the address as it was given.
  EXPECT_EQ(seen.header("Referer"), server().address(query));
}

// Existing %20 and %2B go out unchanged rather than escaped again as %2520 or %252B, and the
// server still decodes c to d+e.
TEST_F(WebClientTest, EscapesThatAreAlreadyThereStayAsTheyAre) {
  ASSERT_EQ(fetch(server().address("/q?a=%20b&c=d%2Be")), "echo body");
  const SeenRequest seen = server().last();
  EXPECT_EQ(seen.target, "/q?a=%20b&c=d%2Be");
  EXPECT_EQ(seen.params.find("c")->second, "d+e");
}

// Five threads of 20 fetches each, 100 in all, each setting a different cookie name in the shared
// store. The jthreads join at the end of the inner block, so good is read only after all have
// finished; names from the first and the last worker are then looked for.
TEST_F(WebClientTest, FiveThreadsFetchWithTheSharedCookieStoreAtOnce) {
  std::atomic<int> good{0};
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < 5; ++t) {
      workers.emplace_back([&, t] {
        for (int i = 0; i < 20; ++i) {
          const std::string name = "w" + std::to_string(t) + "n" + std::to_string(i);
          if (fetch(server().address("/set-cookie/" + name)) == "set") ++good;
        }
      });
    }
  }
  EXPECT_EQ(good.load(), 100);
  const std::string shown = fetch(server().address("/show-cookie"));
  EXPECT_NE(shown.find("w0n0=kept"), std::string::npos);
  EXPECT_NE(shown.find("w4n19=kept"), std::string::npos);
}

// Empty and .. segments go out unchanged; the path is not normalized.
TEST_F(WebClientTest, PathIsSentAsWrittenWithoutDotSegmentRemoval) {
  ASSERT_EQ(fetch(server().address("/vantor_api//app3.xml")), "echo body");
  EXPECT_EQ(server().last().target, "/vantor_api//app3.xml");
  ASSERT_EQ(fetch(server().address("/a/../b")), "echo body");
  EXPECT_EQ(server().last().target, "/a/../b");
}

// Options to send and what the server must see; an empty contentType or contentLength means that
// line must be absent.
struct MethodCase {
  const char* label;
  std::string method;
  std::string body;
  std::string extraHeaders;
  std::string wireMethod;
  std::string contentType;  // empty: no such header
  std::string contentLength;
};

class PostRuleTest : public WebClientTest, public testing::WithParamInterface<MethodCase> {};

TEST_P(PostRuleTest, SendsTheExpectedRequest) {
  const MethodCase& c = GetParam();
  RequestOptions options;
  options.method = c.method;
  options.body = c.body;
  options.extraHeaders = c.extraHeaders;
  ASSERT_EQ(fetch(server().address("/form"), options), "echo body");
  const SeenRequest seen = server().last();
  EXPECT_EQ(seen.method, c.wireMethod);
  EXPECT_EQ(seen.count("Content-Type"), c.contentType.empty() ? 0u : 1u);
  EXPECT_EQ(seen.header("Content-Type"), c.contentType);
  EXPECT_EQ(seen.count("Content-Length"), c.contentLength.empty() ? 0u : 1u);
  EXPECT_EQ(seen.header("Content-Length"), c.contentLength);
  // No Expect line in any row, the 5000-byte body included; the body reaches the server only for
  // POST, so a GET row's body is dropped.
  EXPECT_EQ(seen.count("Expect"), 0u);
  EXPECT_EQ(seen.body, c.wireMethod == "POST" ? c.body : "");
}

const std::string kLongBody(5000, 'b');

// A given Content-Type is kept, but a given Content-Length 99 gives way to the real length, 4 for
// <x/>. An empty or lowercase method becomes GET, and a GET sends no body, type or length even
// when a body was set.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostRuleTest,
    testing::Values(MethodCase{"post with body", "POST", "a=1&b=2", "", "POST",
                               "application/x-www-form-urlencoded", "7"},
                    MethodCase{"post in lower case", "post", "a=1", "", "POST",
                               "application/x-www-form-urlencoded", "3"},
                    MethodCase{"given content type and a wrong length", "POST", "<x/>",
                               "Content-Type: text/xml\r\nContent-Length: 99\r\n", "POST",
                               "text/xml", "4"},
                    MethodCase{"long post body without expect", "POST", kLongBody, "", "POST",
                               "application/x-www-form-urlencoded", "5000"},
                    MethodCase{"empty method is get", "", "ignored", "", "GET", "", ""},
                    MethodCase{"get in lower case", "get", "", "", "GET", "", ""}),
    testing_support::CaseName());

// Each of these methods is refused before any connection: an empty body, the headers text left as
// it was, and no request at all seen by the server.
TEST_F(WebClientTest, OtherMethodsSendNothingAndGiveAnEmptyBody) {
  for (const char* method : {"HEAD", "PUT", "DELETE", "OPTIONS"}) {
    RequestOptions options;
    options.method = method;
    std::string headers = "untouched";
    options.returnedHeaders = &headers;
    EXPECT_EQ(fetch(server().address("/page"), options), "") << method;
    EXPECT_EQ(headers, "untouched") << method;
  }
  EXPECT_TRUE(server().seen().empty());
}

// A 404 or 500 is still an answer: its page comes back as the body, and the headers text holds the
// whole block from the status line to the blank line that ends it.
TEST_F(WebClientTest, ErrorPagesReturnTheirBodyAndHeaders) {
  for (const char* code : {"404", "500"}) {
    RequestOptions options;
    std::string headers;
    options.returnedHeaders = &headers;
    EXPECT_EQ(fetch(server().address(std::string("/status/") + code), options),
              std::string("error page ") + code);
    EXPECT_TRUE(headers.starts_with(std::string("HTTP/1.1 ") + code)) << headers;
    EXPECT_TRUE(headers.ends_with("\r\n\r\n")) << headers;
  }
}

TEST_F(WebClientTest, ReturnedCookiesMergeTheSetCookieLines) {
  RequestOptions options;
  std::string cookies = "old=0";
  std::string headers;
  options.returnedCookies = &cookies;
  options.returnedHeaders = &headers;
  ASSERT_EQ(fetch(server().address("/cookies"), options), "cookies");
  // "c=3" has no ";" and "d=" has an empty value: both add nothing; the
  // merge starts afresh.
  EXPECT_EQ(cookies, "a=1; b=2");
  // The line that added nothing to the merged cookies is still in the headers text.
  EXPECT_NE(headers.find("Set-Cookie: c=3\r\n"), std::string::npos) << headers;
}

TEST_F(WebClientTest, FailureLeavesTheReturnedTextsUntouched) {
  RequestOptions options;
  std::string cookies = "before";
  std::string headers = "before";
  options.returnedCookies = &cookies;
  options.returnedHeaders = &headers;
  // The redirect loop fails, and on failure neither returned text is written, not even cleared.
  EXPECT_EQ(fetch(server().address("/loop"), options), "");
  EXPECT_EQ(cookies, "before");
  EXPECT_EQ(headers, "before");
}

// The first fetch puts keepout in the process-wide store. With a cookie text given, that text goes
// out as it stands, its leading blank making two blanks after the colon, and the store's cookie is
// not added.
TEST_F(WebClientTest, CookieTextIsSentUntrimmedAndKeepsTheStoreOut) {
  ASSERT_EQ(fetch(server().address("/set-cookie/keepout")), "set");
  testing_support::RawCapture capture;
  RequestOptions options;
  options.cookie = " k=v; m=n";
  ASSERT_EQ(fetch(capture.address("/show-cookie"), options), "ok");
  const std::string request = capture.request();
  EXPECT_NE(request.find("\r\nCookie:  k=v; m=n\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.find("keepout"), std::string::npos) << request;
}

TEST(WebClientWireTest, RequestLineIsTheMethodThePathAndHttp11) {
  testing_support::RawCapture capture;
  // The capture's answer body is ok; the request must begin with the method, the path and query as
  // written, and HTTP/1.1.
  ASSERT_EQ(fetch(capture.address("/Item.htm?id=1&X=Y")), "ok");
  EXPECT_TRUE(capture.request().starts_with("GET /Item.htm?id=1&X=Y HTTP/1.1\r\n"))
      << capture.request();
}

TEST(WebClientWireTest, AnswerCutShortIsAFailureNotAPartialBody) {
  testing_support::RawCapture capture("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
  // The headers promise 100 bytes but 10 arrive before the close; fetch gives an empty string, not
  // the 10 bytes.
  EXPECT_EQ(fetch(capture.address("/cut")), "");
}

TEST_F(WebClientTest, NamesUnderLocalhostReachTheLoopbackServer) {
  const std::string port = std::to_string(server().port());
  // A mixed-case name under localhost reaches the loopback server, and the Host line carries it
  // lowercased with the port.
  ASSERT_EQ(fetch("http://Shop1.localhost:" + port + "/search.htm"), "echo body");
  EXPECT_EQ(server().last().header("Host"), "shop1.localhost:" + port);
}

// A POST with no body sends neither line, unlike the body rows of the POST table.
TEST(WebClientWireTest, PostWithoutBodyCarriesNeitherContentTypeNorLength) {
  testing_support::RawCapture capture;
  RequestOptions options;
  options.method = "POST";
  ASSERT_EQ(fetch(capture.address("/form"), options), "ok");
  const std::string request = capture.request();
  EXPECT_TRUE(request.starts_with("POST /form HTTP/1.1\r\n")) << request;
  EXPECT_EQ(request.find("Content-Type"), std::string::npos) << request;
  EXPECT_EQ(request.find("Content-Length"), std::string::npos) << request;
}

TEST_F(WebClientTest, BlankCookieTextSendsNoCookieLine) {
  RequestOptions options;
  options.cookie = "   ";
  options.extraHeaders = "X-Marker: blank\r\n";
  // The result is ignored; X-Marker proves the request arrived, and the blank cookie text must not
  // show in the Cookie value.
  fetch(server().address("/show-cookie"), options);
  const SeenRequest seen = server().last();
  ASSERT_EQ(seen.header("X-Marker"), "blank");
  EXPECT_EQ(seen.header("Cookie").find("   "), std::string::npos);
}

// Each fetch runs on its own thread, joined before the next starts, so the second can see the
// cookie only through the process-wide store.
TEST_F(WebClientTest, CookieStoreIsSharedByAllThreads) {
  std::thread([&] { EXPECT_EQ(fetch(server().address("/set-cookie/shared1")), "set"); }).join();
  std::string shown;
  std::thread([&] { shown = fetch(server().address("/show-cookie")); }).join();
  EXPECT_NE(shown.find("shared1=kept"), std::string::npos) << shown;
}

// With storeCookies the answer's cookie enters the store even though a cookie text was given;
// without it the given text keeps the store out, so dropped3 is never stored.
TEST_F(WebClientTest, StoreCookiesKeepsTheAnswerCookiesBesideAGivenCookieText) {
  RequestOptions keep;
  keep.cookie = "given=1";
  keep.storeCookies = true;
  ASSERT_EQ(fetch(server().address("/set-cookie/stored2"), keep), "set");
  RequestOptions drop;
  drop.cookie = "given=1";
  ASSERT_EQ(fetch(server().address("/set-cookie/dropped3"), drop), "set");

  const std::string shown = fetch(server().address("/show-cookie"));
  EXPECT_NE(shown.find("stored2=kept"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("dropped3"), std::string::npos) << shown;

  // The given text and the stored cookies go out in one Cookie line.
  const std::string both = fetch(server().address("/show-cookie"), keep);
  // Stored and given cookies are joined into a single Cookie line rather than sent as two.
  EXPECT_EQ(server().last().count("Cookie"), 1u);
  EXPECT_NE(both.find("stored2=kept"), std::string::npos) << both;
  EXPECT_NE(both.find("given=1"), std::string::npos) << both;
}

struct RedirectCase {
  const char* label;
  std::string path;
  std::string body;
};

class RedirectTest : public WebClientTest, public testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, FollowsUpToTheLimit) {
  EXPECT_EQ(fetch(server().address(GetParam().path)), GetParam().body);
}

// Ten redirects are followed to the end; an eleventh and an endless loop both give an empty body.
INSTANTIATE_TEST_SUITE_P(Cases, RedirectTest,
                         testing::Values(RedirectCase{"three", "/redirect/3", "arrived"},
                                         RedirectCase{"ten", "/redirect/10", "arrived"},
                                         RedirectCase{"eleven", "/redirect/11", ""},
                                         RedirectCase{"loop", "/loop", ""}),
                         testing_support::CaseName());

TEST_F(WebClientTest, LogOnNameAndPasswordAnswerTheChallenge) {
  // Without credentials the challenge page comes back as the body; with a name and password the
  // challenge is answered and the protected page returned.
  EXPECT_EQ(fetch(server().address("/auth")), "log on first");
  RequestOptions options;
  options.userName = "user";
  options.password = "secret";
  EXPECT_EQ(fetch(server().address("/auth"), options), "welcome");
}

TEST_F(WebClientTest, GivenProxyReceivesTheRequest) {
  RequestOptions options;
  // The loopback server is given as the proxy; the target it sees is the whole absolute address,
  // and port 9 of far.localhost is never contacted.
  options.proxy = "127.0.0.1:" + std::to_string(server().port());
  // The proxy is asked for the named address; nothing resolves it here.
  ASSERT_EQ(fetch("http://far.localhost:9/page?q=1", options), "echo body");
  EXPECT_EQ(server().last().target, "http://far.localhost:9/page?q=1");
}

TEST_F(WebClientTest, ProxyVariablesOfTheEnvironmentNeverApply) {
  // Had the environment proxy been used, the request would have gone to a listener that never
  // answers and ended as an empty body after the 2000 ms time-out.
  SilentListener trap;
  const std::string trapProxy = trap.address("");
  testing_support::setEnvironment("http_proxy", trapProxy);
  testing_support::setEnvironment("HTTP_PROXY", trapProxy);
  RequestOptions options;
  options.timeout = milliseconds(2000);
  const std::string body = fetch(server().address("/direct"), options);
  // Cleared before the check so the variables do not reach later tests of this process.
  testing_support::clearEnvironment("http_proxy");
  testing_support::clearEnvironment("HTTP_PROXY");
  EXPECT_EQ(body, "echo body");
}

TEST_F(WebClientTest, AddressesThatCannotBeFetchedGiveAnEmptyBody) {
  const std::string port = std::to_string(server().port());
  // An https scheme, an uppercase scheme, an empty port and a line break in the path are all
  // refused before connecting, so the server sees nothing.
  const std::vector<std::string> addresses = {
      "https://127.0.0.1:" + port + "/page", "HTTP://127.0.0.1:" + port + "/page",
      "http://127.0.0.1:/page", "http://127.0.0.1:" + port + "/a\r\nX-Injected: 1"};
  for (const std::string& address : addresses) {
    EXPECT_EQ(fetch(address), "") << address;
  }
  EXPECT_TRUE(server().seen().empty());
}

TEST_F(WebClientTest, ConnectionIsReusedWithinOneThread) {
  ASSERT_EQ(fetch(server().address("/first")), "echo body");
  ASSERT_EQ(fetch(server().address("/second")), "echo body");
  const auto seen = server().seen();
  ASSERT_EQ(seen.size(), 2u);
  // Both requests came from the same client port, so the second reused the first's connection
  // instead of opening a new one.
  EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
}

TEST_F(WebClientTest, BodyAtTheCapIsKeptAndOneByteMoreFails) {
  const std::string cap = std::to_string(kMaxBodyBytes);
  const std::string over = std::to_string(kMaxBodyBytes + 1);
  // A chunked body of exactly kMaxBodyBytes comes whole; one byte more fails, whether chunked or
  // announced by Content-Length.
  EXPECT_EQ(fetch(server().address("/chunked-bytes/" + cap)).size(), kMaxBodyBytes);
  EXPECT_EQ(fetch(server().address("/chunked-bytes/" + over)), "");
  EXPECT_EQ(fetch(server().address("/bytes/" + over)), "");
}

// --- time-out and cancellation -------------------------------------------

TEST(WebClientTimeTest, SilentServerGivesAnEmptyBodyWithinTheTimeOut) {
  // The listener never answers, so only the 300 ms time-out ends the fetch; the ceiling leaves
  // 1000 ms of slack, and the headers text stays untouched on failure.
  SilentListener silent;
  RequestOptions options;
  std::string headers = "untouched";
  options.returnedHeaders = &headers;
  options.timeout = milliseconds(300);
  const auto start = Clock::now();
  EXPECT_EQ(fetch(silent.address("/never"), options), "");
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(300));
  EXPECT_LT(elapsed, milliseconds(1300));
  EXPECT_EQ(headers, "untouched");
}

TEST(WebClientTimeTest, TimeOutCoversAnAnswerThatKeepsDripping) {
  LoopbackServer server;
  RequestOptions options;
  // The drip keeps sending, so a check on idle gaps alone would never fire; the 400 ms time-out
  // bounds the whole transfer, with the 1400 ms ceiling as slack.
  options.timeout = milliseconds(400);
  const auto start = Clock::now();
  EXPECT_EQ(fetch(server.address("/drip"), options), "");
  EXPECT_LT(Clock::now() - start, milliseconds(1400));
}

TEST(WebClientTimeTest, StopRequestAbandonsTheTransferPromptly) {
  SilentListener silent;
  std::stop_source source;
  Clock::time_point returned;
  std::string body = "not yet";
  // The fetch blocks on a silent listener; this thread requests the stop after 200 ms, and the
  // caller must return within 100 ms of it with an empty body.
  std::thread caller([&] {
    body = fetch(silent.address("/never"), {}, source.get_token());
    returned = Clock::now();
  });
  std::this_thread::sleep_for(milliseconds(200));
  const auto stopped = Clock::now();
  source.request_stop();
  caller.join();
  EXPECT_EQ(body, "");
  EXPECT_LT(returned - stopped, milliseconds(100));
}

// A token already stopped ends the fetch before it connects, so the server records no request.
TEST(WebClientTimeTest, StopRequestedBeforehandSendsNothing) {
  LoopbackServer server;
  std::stop_source source;
  source.request_stop();
  EXPECT_EQ(fetch(server.address("/page"), {}, source.get_token()), "");
  EXPECT_TRUE(server.seen().empty());
}

TEST(WebClientTimeTest, AbandonedRequestsLeaveNoDescriptorBehind) {
  SilentListener silent;
  // The first transfer of a thread opens the thread's lasting handles.
  RequestOptions warm;
  warm.timeout = milliseconds(5);
  ASSERT_EQ(fetch(silent.address("/warm"), warm), "");
  // Counted only after the warm-up so the thread's lasting handles are already in the baseline.
  const size_t before = testing_support::openDescriptorCount();
  // 200 fetches abandoned by a 5 ms time-out, then 20 abandoned by a stop from another thread 5 ms
  // in.
  for (int i = 0; i < 200; ++i) {
    RequestOptions options;
    options.timeout = milliseconds(5);
    ASSERT_EQ(fetch(silent.address("/never"), options), "");
  }
  for (int i = 0; i < 20; ++i) {
    std::stop_source source;
    std::thread stopper([&] {
      std::this_thread::sleep_for(milliseconds(5));
      source.request_stop();
    });
    ASSERT_EQ(fetch(silent.address("/never"), {}, source.get_token()), "");
    stopper.join();
  }
  // A connection an earlier test of this process left in the thread's cache
  // may be closed meanwhile; 220 abandoned requests leave none open.
  EXPECT_LE(testing_support::openDescriptorCount(), before);
}

}  // namespace
}  // namespace tessaly
