#pragma once

#include <curl/curl.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

namespace tessaly::net_detail {

// One HTTP request on a fresh easy handle, run on the calling thread's multi
// handle so that connections are reused within the thread. The owner sets
// the request's own options on handle() before perform(). The body is capped
// at kMaxBodyBytes; redirects are followed; no proxy applies unless set.
class CurlTransfer {
 public:
  CurlTransfer(const std::string& url, const char* userAgent);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  CURL* handle() const { return m_easy; }
  // One header line without its line end.
  void addHeader(const std::string& line);
  // Sends and keeps cookies through the process-wide cookie store.
  void useCookieStore();
  // Fails the transfer when nothing moves for this long.
  void setIdleLimit(std::chrono::milliseconds limit) { m_idleLimit = limit; }

  // Runs the request to its end. False on any failure, when `limit` (zero:
  // none) runs out, or soon after `stop` is requested.
  bool perform(std::stop_token stop, std::chrono::milliseconds limit);

  std::string& body() { return m_body; }
  // The header lines of the final answer, status line first, each ending in
  // "\r\n", followed by the empty line.
  const std::string& headerText() const { return m_headerText; }
  long status() const;

 private:
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);

  CURL* m_easy = nullptr;
  curl_slist* m_headers = nullptr;
  std::string m_body;
  std::string m_headerText;
  std::chrono::milliseconds m_idleLimit{0};
  std::chrono::steady_clock::time_point m_lastActivity;
  curl_off_t m_uploaded = 0;
};

// The address with every byte that cannot stand in a request line (blanks,
// control bytes, bytes above 0x7E and the unsafe marks " < > \ ^ ` { | })
// written as "%" and two upper-case hex digits; everything else unchanged.
std::string escapeForRequestLine(std::string_view address);

bool containsNoCase(std::string_view text, std::string_view part);
std::string upperAscii(std::string_view text);
bool isBlank(std::string_view text);

// Appends the name=value pairs of the "Set-Cookie" lines of a header text to
// `merged`, joined by "; ". A line whose value between its first "=" and the
// next ";" is empty (also when no ";" follows) adds nothing.
void mergeSetCookies(std::string_view headerText, std::string& merged);

}  // namespace tessaly::net_detail
