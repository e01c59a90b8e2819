#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gateway_signature.h"
#include "sandbox_server.h"

namespace tessaly {

// The REST gateway at /router/rest: checks the parameters and the MD5
// signature of taobao.item.get calls, counts each app key's calls against its
// per-second quota and answers with the item's XML or an error_response.
class Gateway {
 public:
  explicit Gateway(std::vector<SandboxCredential> credentials);

  // Answers by item id, as the bytes to send (UTF-8).
  void setAnswers(std::map<std::string, std::string> answers);
  void setQuota(const std::string& appKey, int callsPerSecond);
  std::vector<SandboxCredential> credentials() const;

  // The body to send for a call with these decoded parameters.
  std::string answer(const QueryParameters& parameters);

 private:
  struct Usage {
    std::chrono::steady_clock::time_point windowStart{};
    int calls = 0;
  };

  bool withinQuota(const SandboxCredential& credential);

  mutable std::mutex m_mutex;
  std::vector<SandboxCredential> m_credentials;
  std::map<std::string, Usage> m_usage;
  std::map<std::string, std::string> m_answers;
};

// The credential sets the demo maker's server hands out.
std::vector<SandboxCredential> demoCredentials();

}  // namespace tessaly
