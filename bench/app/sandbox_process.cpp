/*
 * Runs a sandbox server in a forked child process, which the benchmark reaches only over the
 * network. The constructor writes the items, forks, then waits on a ready pipe for the child's
 * port. A second pipe keeps the child serving until the destructor closes the write end. The
 * destructor then reaps the child and deletes the folder.
 */
#include "app/sandbox_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "copy/bench_items.h"
#include "sandbox/sandbox_server.h"

namespace tessaly::bench {
namespace {

// In the child: serves until `keepAlive` reads end of file, after writing
// its port to `readyOut` (0 when it failed).
[[noreturn]] void serve(const std::filesystem::path& folder, const SandboxProcessOptions& options,
                        int readyOut, int keepAlive) {
  SandboxServer server(
      SandboxOptions{0, options.latencyMs, folder / "items", options.bulkShopItems});
  bool serving = server.start();
  if (serving) {
    for (const SandboxCredential& set : server.credentials()) server.setQuota(set.appKey, 0);
    serving = server.writeHome(folder / "home");
  }
  // A port of 0 tells the parent that start-up failed.
  const std::uint16_t port = serving ? server.port() : 0;
  (void)!::write(readyOut, &port, sizeof port);
  ::close(readyOut);
  char ignored;
  // Blocks until the parent closes its write end or exits; read then returns 0 and serving ends. A
  // failed start skips the wait.
  while (serving && ::read(keepAlive, &ignored, 1) > 0) {
  }
  server.stop();
  ::_exit(serving ? 0 : 1);
}

}  // namespace

SandboxProcess::SandboxProcess(const std::filesystem::path& folder,
                               const SandboxProcessOptions& options)
    : m_folder(folder) {
  if (!writeBenchItems(folder / "items", options.itemCount, BenchItemShape{})) {
    m_error = "cannot write the items under " + folder.string();
    return;
  }
  int ready[2];
  int keepAlive[2];
  if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(keepAlive, O_CLOEXEC) != 0) {
    m_error = "cannot make pipes";
    return;
  }
  m_child = ::fork();
  if (m_child == 0) {
    ::close(ready[0]);
    ::close(keepAlive[1]);
    serve(folder, options, ready[1], keepAlive[0]);
  }
  ::close(ready[1]);
  ::close(keepAlive[0]);
  m_keepAlive = keepAlive[1];
  // The parent closed its copy of the ready write end first. So a child that dies before writing
  // gives end of file here, instead of a read that never returns.
  if (m_child < 0 || ::read(ready[0], &m_port, sizeof m_port) != sizeof m_port || m_port == 0) {
    m_error = "the sandbox did not start";
  }
  ::close(ready[0]);
}

std::string SandboxProcess::hostName(const std::string& name) const {
  return name + ".localhost:" + std::to_string(m_port);
}

// Closing the keep-alive end ends the child's wait. waitpid then reaps it before remove_all, so
// the folder goes only after the child has stopped.
SandboxProcess::~SandboxProcess() {
  if (m_keepAlive >= 0) ::close(m_keepAlive);
  if (m_child > 0) ::waitpid(m_child, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

}  // namespace tessaly::bench
