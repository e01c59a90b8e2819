// Throughput of fetch() on loopback against the curl command-line tool.
//
// The sandbox, started in-process, answers small bodies; its start-up time
// is printed too. Five threads share the requests and fetch them one by one;
// then the curl tool fetches the same addresses with --parallel
// --parallel-max 5. Both figures and their ratio are printed; the first is
// also the sandbox's throughput. Usage: net_fetch_bench [requests-per-thread]
// (default 2000).

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/web_client.h"
#include "sandbox/sandbox_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kThreads = 5;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string addressOf(const std::string& host, int index) {
  return "http://" + host + "/fault/status/200?n=" + std::to_string(index);
}

}  // namespace

int main(int argc, char** argv) {
  const int perThread = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int total = perThread * kThreads;

  const auto startupBegin = Clock::now();
  tessaly::SandboxServer sandbox;
  if (!sandbox.start()) {
    std::fprintf(stderr, "sandbox: %s\n", sandbox.errorText().c_str());
    return 1;
  }
  const double startupSeconds = seconds(Clock::now() - startupBegin);
  const std::string host = sandbox.hostName("img");
  const std::size_t bodySize = tessaly::fetch(addressOf(host, 0)).size();

  // Our client: five threads, each with its own share of the addresses.
  std::atomic<int> failures{0};
  const auto ourStart = Clock::now();
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([&, t] {
        for (int i = 0; i < perThread; ++i) {
          if (tessaly::fetch(addressOf(host, t * perThread + i)).size() != bodySize) ++failures;
        }
      });
    }
  }
  const double ourSeconds = seconds(Clock::now() - ourStart);

  // The curl tool on the same addresses.
  const std::string config = "/tmp/tessaly-net-bench-" + std::to_string(::getpid()) + ".cfg";
  {
    std::ofstream out(config);
    for (int i = 0; i < total; ++i)
      out << "url = \"" << addressOf(host, i) << "\"\noutput = \"/dev/null\"\n";
  }
  const std::string command =
      "curl --silent --no-progress-meter --show-error --parallel --parallel-max 5 --noproxy '*' "
      "-K " +
      config;
  const auto curlStart = Clock::now();
  const int curlStatus = std::system(command.c_str());
  const double curlSeconds = seconds(Clock::now() - curlStart);
  std::remove(config.c_str());

  sandbox.stop();

  const double ours = total / ourSeconds;
  const double theirs = total / curlSeconds;
  std::printf("sandbox ready in %.3f s (target under 1 s)\n", startupSeconds);
  std::printf("requests: %d (%d threads x %d), body %zu bytes\n", total, kThreads, perThread,
              bodySize);
  std::printf("fetch():   %9.0f requests/s  (%.2f s, %d failures)\n", ours, ourSeconds,
              failures.load());
  std::printf("curl tool: %9.0f requests/s  (%.2f s, exit status %d)\n", theirs, curlSeconds,
              curlStatus);
  std::printf("ratio fetch()/curl tool: %.2fx (target at least 0.80x)\n", ours / theirs);
  std::printf("sandbox served %.0f requests/s to fetch() (target at least 5000)\n", ours);
  return failures.load() == 0 && bodySize > 0 && curlStatus == 0 ? 0 : 1;
}
