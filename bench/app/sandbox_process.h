#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace tessaly::bench {

struct SandboxProcessOptions {
  int itemCount = 0;      // benchmark items the gateway answers for
  int latencyMs = 0;      // added before every answer
  int bulkShopItems = 0;  // items of shop6, 0 for none
};

// A sandbox serving benchmark items from a forked process of its own, so its
// threads do not share the measured process's event loop and locks. Every
// app key's call quota is lifted. Create it before the process starts any
// thread; it ends with this object.
class SandboxProcess {
 public:
  SandboxProcess(const std::filesystem::path& folder, const SandboxProcessOptions& options);
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  bool ready() const { return m_error.empty(); }
  const std::string& error() const { return m_error; }
  // Holds options/hosts.ini pointing every host at the sandbox.
  std::filesystem::path home() const { return m_folder / "home"; }
  // "shop6.localhost:PORT" and the like.
  std::string hostName(const std::string& name) const;

 private:
  std::filesystem::path m_folder;
  pid_t m_child = -1;
  std::uint16_t m_port = 0;
  int m_keepAlive = -1;  // the child serves until this pipe end closes
  std::string m_error;
};

}  // namespace tessaly::bench
