/*
 * Starts a test program on Windows with its standard output and error written to one file, and
 * lets a test poll for its end or kill it. The constructor quotes each word into a single command
 * line, opens the file as an inheritable handle and starts the process with handle inheritance on.
 * Only the process handle is kept in `Handle`; a null handle means not started or already reaped.
 * `ended()` and `killNow()` both close and null that handle, so after either returns true, later
 * calls find nothing left to wait on. The destructor kills a child that is still running.
 */
#include <windows.h>

#include "support/child_process.h"

namespace tessaly::testing_support {
namespace {

// The exit code TerminateProcess gives, which the program never ends with
// by itself.
constexpr UINT kKilledExitCode = 0xDEAD;

// One word of a command line as the C runtime's parser reads it back:
// quoted, with backslashes doubled only where they precede a quote.
std::wstring quoted(const std::wstring& word) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A quote needs every preceding backslash doubled plus one more to escape it, so `a\"b`
    // becomes `"a\\\"b"`; backslashes before any other character stay as they are.
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  // Trailing backslashes sit before the closing quote, so they are doubled: `C:\dir\` becomes
  // `"C:\dir\\"`.
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

}  // namespace

struct ChildProcess::Handle {
  HANDLE process = nullptr;
};

ChildProcess::ChildProcess(const std::vector<std::string>& words,
                           const std::filesystem::path& output)
    : m_handle(std::make_unique<Handle>()) {
  std::wstring line;
  for (const std::string& word : words)
    line += (line.empty() ? L"" : L" ") + quoted(std::filesystem::path(word).wstring());
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Without the file no process is started, and `started()` stays false.
  if (file == INVALID_HANDLE_VALUE) return;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Setting STARTF_USESTDHANDLES means all three handles must be given, so standard input is
  // passed through from this process.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = file;
  startup.hStdError = file;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &info)) {
    // Only the process handle is needed for waiting and killing.
    CloseHandle(info.hThread);
    m_handle->process = info.hProcess;
  }
  // The child holds its own inherited copy, so closing ours leaves the file open just as long as
  // the child runs.
  CloseHandle(file);
}

ChildProcess::~ChildProcess() { killNow(); }

bool ChildProcess::started() const { return m_handle->process != nullptr; }

bool ChildProcess::ended() {
  if (!m_handle->process) return true;
  // A zero timeout only polls; a still-running child leaves the handle open.
  if (WaitForSingleObject(m_handle->process, 0) != WAIT_OBJECT_0) return false;
  CloseHandle(m_handle->process);
  m_handle->process = nullptr;
  return true;
}

bool ChildProcess::killNow() {
  if (!m_handle->process) return false;
  TerminateProcess(m_handle->process, kKilledExitCode);
  // Waiting makes the exit code final before it is read and the handle closed.
  WaitForSingleObject(m_handle->process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(m_handle->process, &code);
  CloseHandle(m_handle->process);
  m_handle->process = nullptr;
  // Returns true only when the exit code is the one TerminateProcess gave; a child that had
  // already ended by itself keeps its own code, so the result is false.
  return code == kKilledExitCode;
}

}  // namespace tessaly::testing_support
