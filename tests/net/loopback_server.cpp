/*
 * Implements the three local test endpoints and a descriptor counter. LoopbackServer runs an
 * httplib server on a background thread: a pre-routing handler records every request under m_mutex
 * before any route runs, and the routes give status codes, redirect chains, cookies, slow and
 * endless answers and bodies of any size, with a catch-all echo registered last. SilentListener
 * binds and listens but never accepts, so clients connect and then wait. RawCapture accepts one
 * connection on its own thread, reads the head and the announced body, sends its fixed reply, and
 * hands the bytes to request() through a condition variable.
 */
#include "loopback_server.h"

#ifdef _WIN32
// httplib.h has brought in the socket API.
#define TESSALY_CLOSE_SOCKET closesocket
#define TESSALY_POLL WSAPoll
// MSG_NOSIGNAL keeps send from raising SIGPIPE on a closed peer; Windows has no such signal, so
// the flag is zero there.
#define MSG_NOSIGNAL 0
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#define TESSALY_CLOSE_SOCKET ::close
#define TESSALY_POLL ::poll
#endif

#include <chrono>
#include <filesystem>

#include "net/web_client.h"

namespace tessaly::testing_support {
namespace {

// Sends `total` bytes of 'x' in pieces of `piece`; with `chunked` the length
// is not announced.
void provideBytes(httplib::Response& response, size_t total, bool chunked) {
  // Pieces of 1 MiB; the one static block of that size is written from for every piece.
  static constexpr size_t piece = 1u << 20;
  // Writes from offset up to total in one call, then calls done if the sink offers it; a failed
  // write means the client is gone and ends the answer.
  auto provider = [total](size_t offset, httplib::DataSink& sink) {
    static const std::string block(piece, 'x');
    while (offset < total) {
      // E.g. total 3000000 goes out as 1048576, 1048576 and 902848 bytes.
      const size_t n = std::min(piece, total - offset);
      if (!sink.write(block.data(), n)) return false;
      offset += n;
    }
    if (sink.done) sink.done();
    return true;
  };
  if (chunked) {
    response.set_chunked_content_provider(
        "application/octet-stream",
        [provider](size_t offset, httplib::DataSink& sink) { return provider(offset, sink); });
  } else {
    response.set_content_provider(total, "application/octet-stream",
                                  [provider](size_t offset, size_t, httplib::DataSink& sink) {
                                    return provider(offset, sink);
                                  });
  }
}

// Binding to port 0 lets the system pick a free port, which getsockname then reads back into port.
socket_t listenOnLoopback(int& port) {
  const socket_t listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where);
  ::listen(listener, 512);
  socklen_t length = sizeof where;  // an int on Windows
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
  port = ntohs(where.sin_port);
  return listener;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  // Stopping waits for idle kept-alive connections; keep that wait short.
  m_server.set_keep_alive_timeout(1);
  // Without the Nagle delay, small answers and each byte of the drip go out at once.
  m_server.set_tcp_nodelay(true);
  // Enough threads, and room in the accept queue, for every transfer a
  // worker opens at once: the library's queue of five drops the rest of a
  // burst of connections, which then wait a second to try again.
  m_server.new_task_queue = [] { return new httplib::ThreadPool(40); };
  // The socket options callback is the only hook that sees the listening socket; it is captured so
  // listen can widen the accept queue to 64 after binding.
  socket_t listening = INVALID_SOCKET;
  m_server.set_socket_options([&listening](socket_t socket) {
    httplib::default_socket_options(socket);
    listening = socket;
  });
  addRoutes();
  // Binding to port 0 chooses a free port before the serving thread starts, and listen_after_bind
  // then runs the accept loop on m_thread, which the constructor waits for.
  m_port = m_server.bind_to_any_port("127.0.0.1");
  ::listen(listening, 64);
  m_thread = std::thread([this] { m_server.listen_after_bind(); });
  while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // One answer before the tests' first: the serving threads are all made
  // then, which under a sanitizer takes long enough to upset tests that
  // time the first bytes of an answer.
  httplib::Client("127.0.0.1", m_port).Get("/bytes/1");
  // The warm-up request is dropped so every test starts with an empty record.
  forget();
}

LoopbackServer::~LoopbackServer() {
  // stop ends the accept loop so the join can return.
  m_server.stop();
  m_thread.join();
}

std::string LoopbackServer::address(const std::string& pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
}

// Returns a copy under the lock, since serving threads append concurrently.
std::vector<SeenRequest> LoopbackServer::seen() const {
  std::lock_guard lock(m_mutex);
  return m_seen;
}

SeenRequest LoopbackServer::last() const {
  std::lock_guard lock(m_mutex);
  // An empty SeenRequest when nothing has arrived, so tests compare fields instead of reading past
  // the end.
  return m_seen.empty() ? SeenRequest{} : m_seen.back();
}

void LoopbackServer::forget() {
  std::lock_guard lock(m_mutex);
  m_seen.clear();
  // The delay peak resets with the record, so mostDelayedAtOnce covers only the current test.
  m_mostDelayed = 0;
}

void LoopbackServer::addRoutes() {
  // The body is read after routing starts, so handlers that take one record
  // it themselves.
  m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::lock_guard lock(m_mutex);
    // Appended in arrival order, so last() is the most recently started request.
    m_seen.push_back({request.method, request.target, request.path, request.params, request.headers,
                      request.body, request.remote_port});
    return httplib::Server::HandlerResponse::Unhandled;
  });

  m_server.Get("/status/([0-9]+)",
               [](const httplib::Request& request, httplib::Response& response) {
                 // The number in the path is the status: /status/404 answers 404 with body "error
                 // page 404".
                 response.status = std::stoi(request.matches[1]);
                 response.set_content("error page " + std::string(request.matches[1]), "text/html");
               });
  m_server.Get("/redirect/([0-9]+)",
               [](const httplib::Request& request, httplib::Response& response) {
                 // /redirect/2 sends the client on to /redirect/1 and then /redirect/0, whose body
                 // "arrived" has 7 bytes.
                 const int left = std::stoi(request.matches[1]);
                 if (left == 0) {
                   response.set_content("arrived", "text/plain");
                 } else {
                   response.set_redirect("/redirect/" + std::to_string(left - 1));
                 }
               });
  m_server.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
    // Redirects to itself forever, so a client following it must give up.
    response.set_redirect("/loop");
  });
  m_server.Get("/cookies", [](const httplib::Request&, httplib::Response& response) {
    // An empty value and a value padded with blanks are among the four cookies, to test how
    // clients read them.
    response.set_header("Set-Cookie", "a=1; path=/");
    response.set_header("Set-Cookie", "c=3");
    response.set_header("Set-Cookie", "d=; path=/");
    response.set_header("Set-Cookie", " b=2 ; path=/");
    response.set_content("cookies", "text/plain");
  });
  m_server.Get(
      "/set-cookie/([a-z0-9]+)", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Set-Cookie", std::string(request.matches[1]) + "=kept; path=/");
        response.set_content("set", "text/plain");
      });
  m_server.Get("/show-cookie", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.get_header_value("Cookie"), "text/plain");
  });
  m_server.Get("/auth", [](const httplib::Request& request, httplib::Response& response) {
    // "user:secret" in base64
    if (request.get_header_value("Authorization") == "Basic dXNlcjpzZWNyZXQ=") {
      response.set_content("welcome", "text/plain");
    } else {
      // Anything but the expected credentials gets 401 with a Basic challenge.
      response.status = 401;
      response.set_header("WWW-Authenticate", "Basic realm=\"test\"");
      response.set_content("log on first", "text/plain");
    }
  });
  m_server.Get("/drip", [](const httplib::Request&, httplib::Response& response) {
    // Never calls done: one byte every 50 ms until the client leaves and write fails.
    response.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return sink.write("x", 1);
    });
  });
  m_server.Get("/delay/([0-9]+)", [this](const httplib::Request& request,
                                         httplib::Response& response) {
    // m_delayed counts handlers sleeping now; the loop raises m_mostDelayed to that count unless
    // it is already higher, and a failed compare_exchange_weak reloads most and tries again.
    const int now = ++m_delayed;
    for (int most = m_mostDelayed; now > most && !m_mostDelayed.compare_exchange_weak(most, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.matches[1])));
    // Decremented before answering, so the count covers only the sleep.
    --m_delayed;
    response.set_content("delayed", "text/plain");
  });
  m_server.Get("/bytes/([0-9]+)", [](const httplib::Request& request, httplib::Response& response) {
    // /bytes/5 answers "xxxxx" with a Content-Length; /chunked-bytes/ sends the same bytes without
    // one.
    provideBytes(response, std::stoul(request.matches[1]), false);
  });
  m_server.Get("/chunked-bytes/([0-9]+)",
               [](const httplib::Request& request, httplib::Response& response) {
                 provideBytes(response, std::stoul(request.matches[1]), true);
               });
  // Everything else answers with a fixed body; registered last, as the first
  // matching route wins.
  const auto echo = [this](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(m_mutex);
      // The pre-routing handler recorded the request before its body was read, so the body is
      // copied onto the newest record here.
      if (!m_seen.empty()) m_seen.back().body = request.body;
    }
    response.set_content("echo body", "text/plain");
  };
  m_server.Get(".*", echo);
  m_server.Post(".*", echo);
  m_server.Put(".*", echo);
  m_server.Delete(".*", echo);
}

// accept is never called: connections complete in the system's queue and then receive no bytes.
SilentListener::SilentListener() { m_socket = listenOnLoopback(m_port); }

SilentListener::~SilentListener() { TESSALY_CLOSE_SOCKET(m_socket); }

std::string SilentListener::address(const std::string& pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
}

RawCapture::RawCapture(std::string reply) : m_reply(std::move(reply)) {
  m_socket = listenOnLoopback(m_port);
  m_thread = std::thread([this] { serve(); });
}

RawCapture::~RawCapture() {
  // m_done ends serve's poll loop within one 20 ms wait when nobody connected; the join must come
  // before the socket serve polls is closed.
  m_done = true;
  m_thread.join();
  TESSALY_CLOSE_SOCKET(m_socket);
}

std::string RawCapture::address(const std::string& pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
}

std::string RawCapture::request() {
  std::unique_lock lock(m_mutex);
  // Returns whatever is there after five seconds, which may be empty.
  m_arrived.wait_for(lock, std::chrono::seconds(5), [this] { return !m_request.empty(); });
  return m_request;
}

void RawCapture::serve() {
  // Polls in 20 ms slices so a destructor's m_done is seen even when no client ever connects.
  pollfd waiting{m_socket, POLLIN, 0};
  while (!m_done && TESSALY_POLL(&waiting, 1, 20) <= 0) {
  }
  if (m_done) return;
  const socket_t connection = ::accept(m_socket, nullptr, nullptr);
  std::string received;
  char buffer[4096];
  // wanted stays npos until the head is complete, then becomes head plus body: a head whose blank
  // line starts at index 96 with Content-Length 3 gives 96 + 4 + 3 = 103.
  size_t wanted = std::string::npos;
  while (received.size() < wanted) {
    const auto n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
    const size_t headEnd = received.find("\r\n\r\n");
    if (headEnd != std::string::npos && wanted == std::string::npos) {
      size_t body = 0;
      // Only a header spelled exactly "Content-Length: " inside the head counts; 18 is the length
      // of "\r\nContent-Length: ".
      const size_t length = received.find("\r\nContent-Length: ");
      if (length != std::string::npos && length < headEnd)
        body = std::stoul(received.substr(length + 18));
      wanted = headEnd + 4 + body;
    }
  }
  ::send(connection, m_reply.data(), static_cast<int>(m_reply.size()), MSG_NOSIGNAL);
  // The request is published to request() only after the reply is sent and the connection closed.
  TESSALY_CLOSE_SOCKET(connection);
  std::lock_guard lock(m_mutex);
  m_request = received;
  m_arrived.notify_all();
}

// On Windows the handle count of the process; elsewhere the entries of /proc/self/fd, which
// include the descriptor the directory iterator holds while listing.
size_t openDescriptorCount() {
#ifdef _WIN32
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
#else
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
#endif
}

}  // namespace tessaly::testing_support
