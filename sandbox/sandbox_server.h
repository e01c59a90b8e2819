#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection_limits.h"

namespace tessaly {

struct Catalogue;

struct SandboxOptions {
  std::uint16_t port = 0;            // 0 picks a free port
  int latencyMs = 0;                 // added before every answer
  std::filesystem::path extraItems;  // folder of extra item answers, may be empty
  // Items of an extra shop6.localhost in shop 1's layout (0 = no such shop),
  // for timing the page readers over many pages.
  int bulkShopItems = 0;
  ConnectionLimits limits{};  // what one client may take of it
  // Serves https as well, on the same port: a test certificate authority
  // is made at start, and writeHome gives the gateway and the maker as
  // https addresses and names the authority's certificate.
  bool tls = false;
};

// Whether this build can serve https: the Windows build has no TLS library
// and its sandbox serves plain http only.
bool sandboxServesTls();

// The authority's certificate that writeHome writes for a TLS sandbox,
// beside hosts.ini.
inline constexpr const char* kSandboxAuthorityFile = "sandbox-ca.pem";

// One request as the sandbox received it. `target` is the raw request target
// (path and query exactly as on the wire); `path` is decoded; `query` holds
// the decoded parameters of the target in the order received.
// Bodies are kept only up to this length, so large uploads do not pile up.
inline constexpr std::size_t kRecordedBodyBytes = 64 * 1024;
inline constexpr std::size_t kRecordedRequests = 20000;
inline constexpr std::size_t kRecordedRequestBytes = 32 * 1024 * 1024;

struct RecordedRequest {
  std::string method;
  std::string host;  // the Host header, port included
  bool tls = false;  // came over TLS
  std::string path;
  std::string target;
  std::vector<std::pair<std::string, std::string>> query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;          // the first kRecordedBodyBytes bytes of the body
  std::size_t bodySize = 0;  // the whole body's length
  std::chrono::system_clock::time_point time;

  std::string header(const std::string& name) const;  // first match, any case
};

// What a shop's result page does instead of answering as it should.
enum class ResultPageFault {
  failAlways,      // status 500, every time
  failOnce,        // status 500 the first time it is asked for, then the page
  noKnownLayout,   // a maintenance page of no result-page layout
  repeatPrevious,  // the page before it again
  barredNames,     // every item name on it holds "||"
};

// One credential set the maker's server hands out, with the gateway's call
// quota for its app key (0 = unlimited).
struct SandboxCredential {
  std::string appKey;
  std::string appSecret;
  int callsPerSecond = 0;
};

// The local stand-in for every outside service, on one loopback port with
// virtual hosts: gw. (REST gateway), maker. (credential file, news, help),
// item. and detail. (item pages), shop1. to shop5. (result pages; shop6.
// with bulkShopItems), img.
// (pictures), all under .localhost. Fault and echo endpoints answer on every
// host under /fault/ and /echo.
class SandboxServer {
 public:
  explicit SandboxServer(SandboxOptions options = {});
  ~SandboxServer();
  SandboxServer(const SandboxServer&) = delete;
  SandboxServer& operator=(const SandboxServer&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own; false when the port
  // cannot be bound or the extra items cannot be read. One start per object.
  bool start();
  void stop();
  std::uint16_t port() const;
  std::string errorText() const;  // why start() failed

  // "gw.localhost:PORT" and the like; `name` is gw, maker, item, detail,
  // shop1..shop5 or img.
  std::string hostName(const std::string& name) const;

  // Writes DIR/options/hosts.ini pointing every host at this sandbox, with
  // example addresses of shop 1 (the shop, its first item and category);
  // with TLS also DIR/options/sandbox-ca.pem, which hosts.ini names.
  bool writeHome(const std::filesystem::path& dir) const;
  // The certificate (PEM) of a TLS sandbox's authority; empty without TLS.
  std::string authorityPem() const;

  void setLatencyMs(int ms);
  // Page `page` of every search and category of shop `shop` (1-based) from
  // now on; clearResultPageFaults() takes every such fault back.
  void setResultPageFault(int shop, int page, ResultPageFault fault);
  void clearResultPageFaults();
  // Per-second call quota of an app key (0 = unlimited); also resets its count.
  void setQuota(const std::string& appKey, int callsPerSecond);
  std::vector<SandboxCredential> credentials() const;

  // The demo catalogue (shops, items, pictures) this sandbox serves; its
  // addresses hold {{PORT}} where the port goes.
  const Catalogue& catalogue() const;

  // The most recent requests, oldest first: at most kRecordedRequests of
  // them, and older ones give way while the kept ones take more than
  // kRecordedRequestBytes.
  std::vector<RecordedRequest> requests() const;
  void clearRequests();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace tessaly
