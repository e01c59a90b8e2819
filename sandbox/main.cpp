// tessaly-sandbox [--port N] [--home DIR] [--latency-ms N] [--items DIR] [--quota APPKEY=N]...
// Serves every outside service on one loopback port until asked to stop
// (SIGINT or SIGTERM; Ctrl+C on Windows).

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/sandbox_server.h"
#include "sandbox/stop_request.h"

namespace {

int usage(const char* message) {
  std::cerr << "tessaly-sandbox: " << message << "\n"
            << "usage: tessaly-sandbox [--port N] [--home DIR] [--latency-ms N] [--items DIR] "
               "[--quota APPKEY=N]...\n";
  return 2;
}

bool readNumber(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end && *end == '\0' && end != text && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  tessaly::SandboxOptions options;
  std::string home;
  std::vector<std::pair<std::string, int>> quotas;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || flag == "-h")
      return usage("local stand-in for the marketplace's services"), 0;
    if (i + 1 >= argc) return usage(("missing value after " + flag).c_str());
    const char* value = argv[++i];
    long number = 0;
    if (flag == "--port") {
      if (!readNumber(value, 0, 65535, number)) return usage("--port takes 0 to 65535");
      options.port = static_cast<std::uint16_t>(number);
    } else if (flag == "--latency-ms") {
      if (!readNumber(value, 0, 600000, number)) return usage("--latency-ms takes 0 to 600000");
      options.latencyMs = static_cast<int>(number);
    } else if (flag == "--home") {
      home = value;
    } else if (flag == "--items") {
      options.extraItems = value;
    } else if (flag == "--quota") {
      const std::string text = value;
      const auto equals = text.find('=');
      if (equals == std::string::npos || !readNumber(text.c_str() + equals + 1, 0, 1000000, number))
        return usage("--quota takes APPKEY=CALLS_PER_SECOND");
      quotas.emplace_back(text.substr(0, equals), static_cast<int>(number));
    } else {
      return usage(("unknown option " + flag).c_str());
    }
  }

  tessaly::catchStopRequests();

  tessaly::SandboxServer server(options);
  if (!server.start()) {
    std::cerr << "tessaly-sandbox: " << server.errorText() << "\n";
    return 1;
  }
  for (const auto& [appKey, calls] : quotas) server.setQuota(appKey, calls);
  if (!home.empty() && !server.writeHome(home)) {
    std::cerr << "tessaly-sandbox: cannot write " << home << "/options/hosts.ini\n";
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);

  tessaly::waitForStopRequest();
  server.stop();
  return 0;
}
