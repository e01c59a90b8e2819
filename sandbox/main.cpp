// tessaly-sandbox [--port N] [--home DIR] [--tls] [--latency-ms N] [--items DIR]
//                 [--quota APPKEY=N]...
// Serves every outside service on one loopback port until asked to stop
// (SIGINT or SIGTERM; Ctrl+C on Windows).

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/sandbox_server.h"
#include "sandbox/stop_request.h"

namespace {

// TESSALY_VERSION and TESSALY_BUILD_TYPE must be string literals defined at build time, because
// adjacent literals are joined into one string.
constexpr const char* kVersionText =
    "tessaly-sandbox " TESSALY_VERSION " (" TESSALY_BUILD_TYPE " build)";

// "APPKEY=N": the gateway answers that key at most N calls a second.
std::pair<std::string, int> parseQuota(const std::string& text) {
  // Splits at the first '=', so a key can't hold '=', and an empty key is refused.
  const auto equals = text.find('=');
  if (equals == std::string::npos || equals == 0)
    throw CLI::ValidationError("--quota", "takes APPKEY=N");
  try {
    std::size_t used = 0;
    const int calls = std::stoi(text.substr(equals + 1), &used);
    // used must cover every character after '=': "k=5x" reads 5 with used 1 of 2 and is refused,
    // while "k=" makes stoi throw, which is caught below.
    if (used == text.size() - equals - 1 && calls >= 0 && calls <= 1000000) {
      return {text.substr(0, equals), calls};
    }
  } catch (const std::exception&) {
  }
  // Trailing text, numbers out of range and unparsable text all end here with the same message.
  throw CLI::ValidationError("--quota", "takes APPKEY=N with N from 0 to 1000000");
}

}  // namespace

int main(int argc, char** argv) {
  tessaly::SandboxOptions options;
  std::string home;
  std::vector<std::string> quotaTexts;
  // Kept as an int so that CLI::Range checks 0 to 65535 before the narrowing cast below.
  int port = 0;
  int latencyMs = 0;
  CLI::App app(
      "Serves every outside service of the marketplace on one loopback port until "
      "SIGINT or SIGTERM.",
      "tessaly-sandbox");
  app.set_version_flag("-V,--version", kVersionText);
  app.add_option("--port", port, "the loopback port to listen on; 0 picks a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--home", home, "write DIR/options/hosts.ini naming the sandbox's hosts")
      ->type_name("DIR");
  app.add_flag("--tls", options.tls,
               "serve https too, with a test certificate authority made at start; with --home, "
               "hosts.ini gives the gateway and the maker as https and names the authority's "
               "certificate (options/sandbox-ca.pem)");
  app.add_option("--latency-ms", latencyMs, "delay every answer by this many milliseconds")
      ->check(CLI::Range(0, 600000))
      ->capture_default_str();
  app.add_option("--items", options.extraItems, "serve the extra items described in DIR too")
      ->type_name("DIR");
  app.add_option("--quota", quotaTexts,
                 "answer APPKEY at most N calls a second, then refuse it (repeatable)")
      ->type_name("APPKEY=N");
  std::vector<std::pair<std::string, int>> quotas;
  try {
    app.parse(argc, argv);
    // Quotas are parsed inside the try so that their ValidationError is reported like any other
    // parse error.
    for (const std::string& text : quotaTexts) quotas.push_back(parseQuota(text));
  } catch (const CLI::ParseError& e) {
    // app.exit prints the message, or the help or version text, and returns 0 for those; every
    // real error becomes exit status 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  options.port = static_cast<std::uint16_t>(port);
  options.latencyMs = latencyMs;

  tessaly::catchStopRequests();

  tessaly::SandboxServer server(options);
  if (!server.start()) {
    std::cerr << "tessaly-sandbox: " << server.errorText() << "\n";
    return 1;
  }
  // Quotas are applied only after start() has succeeded.
  for (const auto& [appKey, calls] : quotas) server.setQuota(appKey, calls);
  if (!home.empty() && !server.writeHome(home)) {
    std::cerr << "tessaly-sandbox: cannot write " << home << "/options/hosts.ini"
              << (options.tls ? " and sandbox-ca.pem\n" : "\n");
    return 1;
  }
  // Flushed at once, because stdout may be fully buffered when piped and a reader waiting for the
  // port would otherwise stall.
  std::printf("listening on 127.0.0.1:%u%s\n", static_cast<unsigned>(server.port()),
              options.tls ? " (http and https)" : "");
  std::fflush(stdout);

  tessaly::waitForStopRequest();
  // Reached only after a stop request.
  server.stop();
  return 0;
}
