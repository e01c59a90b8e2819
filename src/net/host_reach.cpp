/*
 * Tells whether a TCP connection to a host opens within a time-out, using libcurl in connect-only
 * mode so nothing is sent. connectAddress rewrites the host text into an http URL that libcurl can
 * connect to. hostReachFailure runs one transfer on that URL, and kindOf sorts libcurl's result
 * code into the failure kind the caller reports.
 */
#include "net/host_reach.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "text/ascii_text.h"

namespace tessaly {
namespace {

// Only the TCP connection is tried, so an https host is reached as a plain
// address with its port: 443 unless it names one.
std::string connectAddress(std::string_view host) {
  const std::string lowered = lowerAscii(host.substr(0, 8));
  if (lowered.starts_with("http://")) host.remove_prefix(7);
  if (lowered != "https://") return "http://" + std::string(host) + "/";
  host.remove_prefix(8);
  const bool portNamed = host.find(':') != std::string_view::npos;
  return "http://" + std::string(host) + (portNamed ? "/" : ":443/");
}

FailureKind kindOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FailureKind::nameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return FailureKind::connectionRefused;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::timedOut;
    default:
      return FailureKind::other;
  }
}

}  // namespace

std::optional<Failure> hostReachFailure(std::string_view host, std::chrono::milliseconds timeout) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                                 &curl_easy_cleanup);
  if (!easy) return Failure{FailureKind::other, std::string(host), "cannot start a transfer"};
  const std::string url = connectAddress(host);
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  // An empty proxy makes libcurl ignore any proxy set in the environment, so the host itself is
  // tried.
  curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
  curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, detail);
  const CURLcode result = curl_easy_perform(easy.get());
  if (result == CURLE_OK) return std::nullopt;
  // libcurl's error buffer often says more than the code does; when the buffer stayed empty, the
  // code's generic text is used instead.
  return Failure{kindOf(result), std::string(host),
                 detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(result))};
}

}  // namespace tessaly
