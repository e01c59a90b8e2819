// Throughput of fetch() on loopback against the curl command-line tool.
//
// An in-process server on 127.0.0.1 answers small bodies. Five threads share
// the requests and fetch them one by one; then the curl tool fetches the same
// addresses with --parallel --parallel-max 5. Both figures and their ratio
// are printed. Usage: net_fetch_bench [requests-per-thread] (default 2000).

#include "net/web_client.h"

#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kThreads = 5;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string addressOf(int port, int index) {
  return "http://127.0.0.1:" + std::to_string(port) + "/item/" + std::to_string(index);
}

}  // namespace

int main(int argc, char** argv) {
  const int perThread = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int total = perThread * kThreads;

  httplib::Server server;
  server.set_keep_alive_max_count(1000000);
  // Without it the answer's head and body wait on each other's
  // acknowledgement and every request costs about 40 ms.
  server.set_tcp_nodelay(true);
  const std::string body(512, 'x');
  server.Get("/item/([0-9]+)", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "text/html");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // Our client: five threads, each with its own share of the addresses.
  std::atomic<int> failures{0};
  const auto ourStart = Clock::now();
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([&, t] {
        for (int i = 0; i < perThread; ++i) {
          if (tessaly::fetch(addressOf(port, t * perThread + i)).size() != body.size()) ++failures;
        }
      });
    }
  }
  const double ourSeconds = seconds(Clock::now() - ourStart);

  // The curl tool on the same addresses.
  const std::string config = "/tmp/tessaly-net-bench-" + std::to_string(::getpid()) + ".cfg";
  {
    std::ofstream out(config);
    for (int i = 0; i < total; ++i) out << "url = \"" << addressOf(port, i) << "\"\noutput = \"/dev/null\"\n";
  }
  const std::string command = "curl --silent --no-progress-meter --show-error --parallel --parallel-max 5 --noproxy '*' -K " + config;
  const auto curlStart = Clock::now();
  const int curlStatus = std::system(command.c_str());
  const double curlSeconds = seconds(Clock::now() - curlStart);
  std::remove(config.c_str());

  server.stop();
  serving.join();

  const double ours = total / ourSeconds;
  const double theirs = total / curlSeconds;
  std::printf("requests: %d (%d threads x %d), body %zu bytes\n", total, kThreads, perThread, body.size());
  std::printf("fetch():   %9.0f requests/s  (%.2f s, %d failures)\n", ours, ourSeconds, failures.load());
  std::printf("curl tool: %9.0f requests/s  (%.2f s, exit status %d)\n", theirs, curlSeconds, curlStatus);
  std::printf("ratio fetch()/curl tool: %.2fx (target at least 0.80x)\n", ours / theirs);
  return failures.load() == 0 && curlStatus == 0 ? 0 : 1;
}
