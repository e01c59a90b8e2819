/*
 * Runs ChildProcess on POSIX with posix_spawn. The child's output goes to the given file, and its
 * error output is duplicated onto it. Handle keeps the child's pid, and -1 marks a child that
 * never started or has already been reaped.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/child_process.h"

extern char** environ;

namespace tessaly::testing_support {

struct ChildProcess::Handle {
  pid_t pid = -1;
};

ChildProcess::ChildProcess(const std::vector<std::string>& words,
                           const std::filesystem::path& output)
    : m_handle(std::make_unique<Handle>()) {
  // posix_spawn takes non-const char pointers, so the words are copied into writable buffers that
  // outlive the call.
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // On failure the pid is reset, so started, ended and killNow all treat the child as absent.
  if (posix_spawn(&m_handle->pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    m_handle->pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { killNow(); }

bool ChildProcess::started() const { return m_handle->pid > 0; }

bool ChildProcess::ended() {
  if (m_handle->pid <= 0) return true;
  int status = 0;
  // With WNOHANG the call returns at once; any result but the pid means the child has not been
  // reaped.
  if (waitpid(m_handle->pid, &status, WNOHANG) != m_handle->pid) return false;
  m_handle->pid = -1;
  return true;
}

bool ChildProcess::killNow() {
  if (m_handle->pid <= 0) return false;
  kill(m_handle->pid, SIGKILL);
  int status = 0;
  waitpid(m_handle->pid, &status, 0);
  m_handle->pid = -1;
  // A child that had already exited reports its own status, so the result is false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace tessaly::testing_support
