#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/net_result.h"
#include "net/network_policy.h"
#include "net/transfer_set.h"

namespace tessaly::net_detail {

// One HTTP request on a fresh easy handle, run on the calling thread's multi
// handle so that connections are reused within the thread. The owner sets
// the request's own options on handle() before perform(). The body is capped
// at kMaxBodyBytes; redirects are followed; no proxy applies unless set; the
// limits given run the transfer's clocks.
class CurlTransfer {
 public:
  CurlTransfer(const std::string& url, const char* userAgent, const TransferLimits& limits);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  CURL* handle() const { return m_easy; }
  // One header line without its line end.
  void addHeader(const std::string& line);
  // Sends and keeps cookies through the process-wide cookie store.
  void useCookieStore();
  // The body goes to `sink` as it arrives instead of into the result.
  void setBodySink(BodySink& sink) { m_sink = &sink; }

  // Runs the request to its end: the body and status of the answer, or why
  // there is none (a limit ran out, or `stop` was requested: then within
  // about 100 ms).
  NetResult perform(std::stop_token stop);

  // For a multi handle that runs many transfers: begin() before the handle
  // is added (it starts the transfer's clocks), limitPassed() while it
  // runs, finished() with libcurl's code once it is done.
  void begin();
  // The limit that has run out at `now`, as a failure; otherwise nothing,
  // and `wait` is shortened to the next moment to look.
  std::optional<Failure> limitPassed(std::chrono::steady_clock::time_point now,
                                     std::chrono::milliseconds& wait);
  // The result of the transfer libcurl ended with `code` (without status).
  NetResult finished(CURLcode code);
  // The HTTP status of the final answer; 0 when none came.
  long status() const;

  // The header lines of the final answer, status line first, each ending in
  // "\r\n", followed by the empty line.
  const std::string& headerText() const { return m_headerText; }

 private:
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
  void received(std::size_t bytes);

  using TimePoint = std::chrono::steady_clock::time_point;

  CURL* m_easy = nullptr;
  curl_slist* m_headers = nullptr;
  const TransferLimits m_limits;
  std::string m_body;
  BodySink* m_sink = nullptr;
  std::size_t m_bodyBytes = 0;
  bool m_sinkRefused = false;
  std::string m_headerText;
  bool m_overCap = false;
  char m_error[CURL_ERROR_SIZE] = {};
  TimePoint m_start;
  TimePoint m_lastActivity;
  curl_off_t m_uploaded = 0;
  // Answer bytes (headers and body) so far, and where the current low-speed
  // window began (unset until the answer's first byte).
  std::size_t m_received = 0;
  std::optional<TimePoint> m_windowStart;
  std::size_t m_receivedAtWindowStart = 0;
};

// The address with every byte that cannot stand in a request line (blanks,
// control bytes, bytes above 0x7E and the unsafe marks " < > \ ^ ` { | })
// written as "%" and two upper-case hex digits; everything else unchanged.
std::string escapeForRequestLine(std::string_view address);

bool isBlank(std::string_view text);

// Appends the name=value pairs of the "Set-Cookie" lines of a header text to
// `merged`, joined by "; ". A line whose value between its first "=" and the
// next ";" is empty (also when no ";" follows) adds nothing.
void mergeSetCookies(std::string_view headerText, std::string& merged);

}  // namespace tessaly::net_detail
