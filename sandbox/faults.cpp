/*
 * Serves the fault endpoints a client is tested against: hanging, dripping, reset or closed
 * connections, chosen status codes, redirect chains and loops, huge, slow and empty bodies, plus
 * an echo of the request. Faults that must act on the raw connection find it through
 * connectionSocket from the request's two ports. Every fault that waits checks `stopping`, so a
 * sandbox that is shutting down is not held up. answerFault returns false, leaving the response as
 * it was, for a path it does not serve or a number it rejects.
 */
#include "faults.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "connection_socket.h"
#include "query_text.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

// 64 bits on every platform (long has 32 on Windows).
std::int64_t numberParameter(const httplib::Request& request, const char* name,
                             std::int64_t fallback) {
  if (!request.has_param(name)) return fallback;
  const std::string text = request.get_param_value(name);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text, a negative value or an overflow all give the fallback, so "ms=12x" acts like no
  // "ms" at all.
  return error == std::errc{} && end == text.data() + text.size() && value >= 0 ? value : fallback;
}

// Sleeps in short steps; false when the sandbox began to stop meanwhile.
bool pause(std::chrono::milliseconds total, const std::atomic<bool>& stopping) {
  // Steps of at most 20 ms let a stop be noticed quickly, and the last step is cut so the total is
  // not overshot.
  const auto until = std::chrono::steady_clock::now() + total;
  while (std::chrono::steady_clock::now() < until) {
    if (stopping) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        20ms, until - std::chrono::steady_clock::now()));
  }
  return !stopping;
}

void hang(const httplib::Request& request, httplib::Response& response,
          const std::atomic<bool>& stopping) {
  // When the socket is not found (-1), only the stop flag or the ten-minute limit ends the wait.
  const int socket = connectionSocket(request.local_port, request.remote_port);
  const auto giveUp = std::chrono::steady_clock::now() + 10min;
  while (!stopping && std::chrono::steady_clock::now() < giveUp) {
    if (socket >= 0 && peerClosed(socket)) break;
    std::this_thread::sleep_for(20ms);
  }
  // The 504 is set whether the client left or the wait ran out.
  response.status = 504;
  response.set_content("gave up waiting\n", "text/plain");
}

void drip(const httplib::Request& request, httplib::Response& response, std::string_view start,
          const std::atomic<bool>& stopping) {
  // With the defaults of 50 bytes at 100 ms each, the body takes about five seconds.
  const auto bytes = static_cast<std::size_t>(numberParameter(request, "bytes", 50));
  const auto interval = std::chrono::milliseconds(numberParameter(request, "ms", 100));
  response.set_content_provider(
      bytes, "text/plain",
      [interval, start, &stopping](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (!pause(interval, stopping)) return false;
        // One byte per call: the bytes of `start` first, then 'd'. "GIF89a" makes the slow body
        // begin like a GIF.
        return sink.write(offset < start.size() ? &start[offset] : "d", 1);
      });
}

void reset(const httplib::Request& request, httplib::Response& response) {
  // At least 2, so the half written before the reset is at least one byte.
  const auto bytes = static_cast<std::size_t>(
      std::max<std::int64_t>(2, numberParameter(request, "bytes", 100000)));
  const int localPort = request.local_port;
  const int remotePort = request.remote_port;
  response.set_content_provider(
      bytes, "application/octet-stream",
      [bytes, localPort, remotePort](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // The first call writes bytes/2 bytes, and the next call arrives at that offset. With
        // 100000 that is 50000 'r' bytes, then a reset; with 5 it is 2 bytes, then the reset.
        if (offset >= bytes / 2) {
          const int socket = connectionSocket(localPort, remotePort);
          if (socket >= 0) resetOnClose(socket);
          return false;  // the library closes the connection
        }
        const std::string half(bytes / 2, 'r');
        return sink.write(half.data(), half.size());
      });
}

// The connection ends before a byte of the answer is sent; the library's
// own writes of the answer then fail.
void closeUnanswered(const httplib::Request& request, httplib::Response& response) {
  // Shutting down both ways ends the exchange while the descriptor stays valid for the library.
  // The 500 below reaches the client only when no socket was found.
  const int socket = connectionSocket(request.local_port, request.remote_port);
  if (socket >= 0) shutDownBothWays(socket);
  response.status = 500;
  response.set_content("the connection could not be found to close\n", "text/plain");
}

// Far more than any client reads, and small enough that the byte count of
// any allowed value does not overflow.
constexpr std::int64_t kMaxHugeMib = std::int64_t{1} << 20;

void huge(const httplib::Request& request, httplib::Response& response) {
  const std::int64_t mib = numberParameter(request, "mib", 80);
  if (mib > kMaxHugeMib) {
    response.status = 400;
    response.set_content("mib above " + std::to_string(kMaxHugeMib) + "\n", "text/plain");
    return;
  }
  // The library takes a zero length as "length unknown" and would call the
  // provider forever.
  if (mib == 0) {
    response.set_content("", "application/octet-stream");
    return;
  }
  // The default 80 MiB is 83886080 bytes.
  const std::size_t bytes = static_cast<std::size_t>(mib) << 20;
  response.set_content_provider(bytes, "application/octet-stream",
                                [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                  static const std::string block(64 * 1024, 'x');
                                  // The last call may ask for less than a block, so the write is
                                  // cut to `length`.
                                  return sink.write(block.data(), std::min(length, block.size()));
                                });
}

}  // namespace

bool isLibraryHeader(const std::string& name) {
  // These names belong to headers that the library or the TLS mark adds to each request, not to
  // ones the client sent, so the echo leaves them out.
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT" || name == kTlsMarkHeader;
}

bool answerFault(const httplib::Request& request, httplib::Response& response,
                 const std::atomic<bool>& stopping) {
  const std::string& path = request.path;
  if (path == "/fault/hang") {
    hang(request, response, stopping);
  } else if (path == "/fault/drip" || path == "/fault/drip/gif") {
    drip(request, response, path.ends_with("/gif") ? "GIF89a" : "", stopping);
  } else if (path == "/fault/reset") {
    reset(request, response);
  } else if (path == "/fault/close") {
    closeUnanswered(request, response);
  } else if (path.rfind("/fault/status/", 0) == 0) {
    // 14 is the length of "/fault/status/"; "/fault/status/503" gives 503.
    const std::string code = path.substr(14);
    int status = 0;
    // A non-numeric code leaves status at 0, which the range check rejects.
    std::from_chars(code.data(), code.data() + code.size(), status);
    if (status < 200 || status > 599) return false;
    response.status = status;
    // 204 and 304 answers carry no body, so none is set.
    if (status != 204 && status != 304)
      response.set_content("status " + code + " from the sandbox\n", "text/plain");
  } else if (path == "/fault/redirect-loop") {
    // Each hop adds one to n, so the chain never ends and only the client's own redirect limit
    // stops it.
    response.set_redirect("/fault/redirect-loop?n=" +
                          std::to_string(numberParameter(request, "n", 0) + 1));
  } else if (path.rfind("/fault/redirect/", 0) == 0) {
    // 16 is the length of "/fault/redirect/". "/fault/redirect/3" goes to 2, 1, then 0, which
    // answers "redirected" after three redirects.
    const std::string count = path.substr(16);
    long left = -1;
    std::from_chars(count.data(), count.data() + count.size(), left);
    if (left < 0) return false;
    if (left == 0)
      response.set_content("redirected\n", "text/plain");
    else
      response.set_redirect("/fault/redirect/" + std::to_string(left - 1));
  } else if (path == "/fault/huge") {
    huge(request, response);
  } else if (path == "/fault/slow") {
    // When stopped, the response is left without content.
    if (pause(std::chrono::milliseconds(numberParameter(request, "ms", 1000)), stopping))
      response.set_content("slow answer\n", "text/plain");
  } else if (path == "/fault/empty") {
    response.set_content("", "text/plain");
  } else {
    return false;
  }
  return true;
}

void answerEcho(const httplib::Request& request, httplib::Response& response) {
  // The echo is the request line as the server read it, then the client's headers, a blank line
  // and the body.
  std::string body = request.method + " " + request.target + "\n";
  for (const auto& [name, value] : request.headers)
    if (!isLibraryHeader(name)) body += name + ": " + value + "\n";
  body += "\n" + request.body;
  for (const auto& [name, value] : parseQuery(queryOfTarget(request.target))) {
    // A line break in a cookie would start header lines of its own.
    if (name == "cookie" && value.find_first_of("\r\n") == std::string::npos)
      response.headers.emplace("Set-Cookie", value);
    if (name == "status") {
      // atoi gives 0 for a non-number, which the range check then leaves out.
      const int status = std::atoi(value.c_str());
      if (status >= 200 && status <= 599) response.status = status;
    }
  }
  response.set_content(body, "text/plain");
}

}  // namespace tessaly
