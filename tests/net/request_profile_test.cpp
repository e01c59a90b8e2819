/*
 * Compares the whole request each entry point puts on the wire, byte for byte, with what a
 * RawCapture received, so header order, spelling and case all count. Every case sends to one
 * address whose path holds a blank and which carries a query; the expected text writes that
 * address as ADDRESS and its host:port as HOST, and both markers are replaced before the
 * comparison. Page fetches, comHttpFetchResult requests, a single download and a download run
 * through a MultiTransferSet each have their own set and order of lines.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "loopback_server.h"
#include "net/com_http_fetch.h"
#include "net/download.h"
#include "net/multi_transfer_set.h"
#include "net/web_client.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

constexpr const char* kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
// User-agent line of page and download requests; kRequestObject is the one comHttpFetchResult
// sends.
constexpr const char* kBrowser =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n";
constexpr const char* kRequestObject =
    "User-Agent: Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)\r\n";

// Each entry point's request to ADDRESS, and the request bytes expected on
// the wire with ADDRESS and HOST standing for the capture's address and
// host:port. Every page request carries a cookie text, which keeps the
// process-wide cookie store (and what other tests left in it) out.
struct WireCase {
  const char* label;
  std::function<NetResult(const std::string& address)> send;
  std::string expected;
};

// Runs one download through a MultiTransferSet with a sink that takes and drops every chunk, so
// only the NetResult is compared. The callback must have stored the result by the time run
// returns, because *result is read right after.
NetResult pictureThroughTransferSet(const std::string& address) {
  struct Kept : BodySink {
    bool take(std::string_view) override { return true; }
  } sink;
  MultiTransferSet set;
  std::optional<NetResult> result;
  set.add(address, sink, [&result](NetResult r) { result = std::move(r); });
  set.run({});
  return std::move(*result);
}

// Replaces every occurrence of marker; moving past the inserted text keeps a replacement that
// itself contains the marker from being matched again.
std::string replaced(std::string text, const std::string& marker, const std::string& by) {
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
    text.replace(at, marker.size(), by), at += by.size();
  return text;
}

class RequestWireTest : public testing::TestWithParam<WireCase> {};

TEST_P(RequestWireTest, SendsTheProfilesHeadersInOrder) {
  testing_support::RawCapture capture;
  // The blank must go out as %20 in the request line, while ADDRESS in a Referer or Referrer line
  // stands for the address exactly as given.
  const std::string address = capture.address("/a b/c?d=1");
  const NetResult result = GetParam().send(address);
  ASSERT_TRUE(result.ok()) << result.failure().detail;
  std::string expected = replaced(GetParam().expected, "ADDRESS", address);
  expected = replaced(expected, "HOST", hostOfAddress(address, true));
  EXPECT_EQ(capture.request(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, RequestWireTest,
    testing::Values(
        WireCase{"page get",
                 [](const std::string& address) {
                   RequestOptions options;
                   options.cookie = "k=v";
                   return fetchResult(address, options);
                 },
                 std::string("GET /a%20b/c?d=1 HTTP/1.1\r\nHost: HOST\r\n") + kBrowser + kAccept +
                     "Referer: ADDRESS\r\nAccept-Language: zh-cn\r\nCookie: k=v\r\n\r\n"},
        WireCase{"page post after the caller's lines",
                 [](const std::string& address) {
                   // A lowercase method goes out as POST. The caller's lines come right after the
                   // user agent; their Content-Length 99 is dropped for the real 3, and their
                   // lowercase referer replaces the default Referer line.
                   RequestOptions options;
                   options.method = "post";
                   options.body = "x=1";
                   options.cookie = "k=v";
                   options.extraHeaders = "X-Trace: 7\r\nContent-Length: 99\r\nreferer: r\r\n";
                   return fetchResult(address, options);
                 },
                 std::string("POST /a%20b/c?d=1 HTTP/1.1\r\nHost: HOST\r\n") + kBrowser +
                     "X-Trace: 7\r\nreferer: r\r\n" + kAccept +
                     "Accept-Language: zh-cn\r\nCookie: k=v\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\n"
                     "Content-Length: 3\r\n\r\nx=1"},
        WireCase{"maker file get",
                 [](const std::string& address) { return comHttpFetchResult(address); },
                 std::string("GET /a%20b/c?d=1 HTTP/1.1\r\nHost: HOST\r\n") + kRequestObject +
                     "Referrer: ADDRESS\r\n" + kAccept +
                     "Accept-Language: zh-cn\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\n\r\n"},
        WireCase{"maker file put with cookie",
                 [](const std::string& address) {
                   // The referrer's own line end is not doubled: one Referrer: r line goes out.
                   // This profile spells the line Referrer, sends the form Content-Type even on a
                   // GET, and puts Cookie after Content-Type.
                   ComHttpOptions options;
                   options.method = "put";
                   options.body = "x=1";
                   options.cookie = "k=v";
                   options.referrer = "r\r\n";
                   return comHttpFetchResult(address, options);
                 },
                 std::string("PUT /a%20b/c?d=1 HTTP/1.1\r\nHost: HOST\r\n") + kRequestObject +
                     "Referrer: r\r\n" + kAccept +
                     "Accept-Language: zh-cn\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nCookie: k=v\r\n"
                     "Content-Length: 3\r\n\r\nx=1"},
        WireCase{"picture download",
                 [](const std::string& address) { return downloadResult(address); },
                 std::string("GET /a%20b/c?d=1 HTTP/1.1\r\nHost: HOST\r\n") + kBrowser +
                     "Accept: */*\r\n\r\n"},
        WireCase{"picture in a transfer set", &pictureThroughTransferSet,
                 std::string("GET /a%20b/c?d=1 HTTP/1.1\r\nHost: HOST\r\n") + kBrowser +
                     "Accept: */*\r\n\r\n"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
