#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessaly::testing_support {

// A program run as a process of its own, so that a test can cut it short
// the hard way (SIGKILL on POSIX, TerminateProcess on Windows: no handler,
// no clean-up of its own runs). Its output and error output go to one file.
// The process inherits this one's environment. A process still running
// when the object goes is killed.
class ChildProcess {
 public:
  // words[0] is the program's path.
  ChildProcess(const std::vector<std::string>& words, const std::filesystem::path& output);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const;
  // Whether it has ended by itself (or was killed).
  bool ended();
  // Kills it at once and waits for it; true when the kill is what ended it,
  // false when it had already ended by itself.
  bool killNow();

 private:
  struct Handle;
  std::unique_ptr<Handle> m_handle;
};

}  // namespace tessaly::testing_support
