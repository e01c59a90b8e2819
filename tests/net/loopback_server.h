#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::testing_support {

// One request as the server received it.
struct SeenRequest {
  std::string method;
  std::string target;  // as written in the request line
  std::string path;    // decoded
  httplib::Params params;
  httplib::Headers headers;
  std::string body;
  int remotePort = 0;

  size_t count(const std::string& name) const { return headers.count(name); }
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// An HTTP server on 127.0.0.1 and a free port, running in this process, with
// the endpoints the client tests need. It records every request it receives.
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return m_port; }
  std::string address(const std::string& pathAndQuery) const;
  std::vector<SeenRequest> seen() const;
  SeenRequest last() const;
  void forget();
  // The most "/delay/<ms>" answers that were being prepared at one time
  // since the last forget().
  int mostDelayedAtOnce() const { return m_mostDelayed.load(); }

 private:
  void addRoutes();

  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<SeenRequest> m_seen;
  std::atomic<int> m_delayed{0};
  std::atomic<int> m_mostDelayed{0};
};

// A socket that listens on 127.0.0.1 and never accepts or answers: a
// connection opens, and nothing ever comes back.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string address(const std::string& pathAndQuery) const;

 private:
  socket_t m_socket = INVALID_SOCKET;
  int m_port = 0;
};

// Takes one connection on 127.0.0.1, keeps the request bytes exactly as they
// arrived (head and announced body), sends the given reply bytes (by default
// a complete answer "ok") and closes the connection.
class RawCapture {
 public:
  explicit RawCapture(
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  ~RawCapture();
  RawCapture(const RawCapture&) = delete;
  RawCapture& operator=(const RawCapture&) = delete;
  std::string address(const std::string& pathAndQuery) const;
  // The request bytes; waits up to five seconds for them.
  std::string request();

 private:
  void serve();

  std::string m_reply;
  socket_t m_socket = INVALID_SOCKET;
  int m_port = 0;
  std::atomic<bool> m_done{false};
  std::string m_request;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::thread m_thread;
};

// A test suite whose tests share one LoopbackServer, started for the suite
// and cleared of recorded requests before each test.
class LoopbackServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { s_server = new LoopbackServer(); }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override { s_server->forget(); }
  static LoopbackServer& server() { return *s_server; }

 private:
  static inline LoopbackServer* s_server = nullptr;
};

// Open file descriptors (handles on Windows) of this process.
size_t openDescriptorCount();

}  // namespace tessaly::testing_support
