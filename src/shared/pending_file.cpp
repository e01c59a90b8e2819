#include "shared/pending_file.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define TESSALY_PROCESS_ID _getpid()
#else
#include <unistd.h>
#define TESSALY_PROCESS_ID getpid()
#endif

namespace tessaly {

namespace {

// Two writers of the same target (two workers writing one description
// picture) each get a temporary file of their own.
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
  static std::atomic<unsigned long> counter{0};
  std::filesystem::path temporary = target;
  temporary += ".tmp" + std::to_string(TESSALY_PROCESS_ID) + "-" + std::to_string(++counter);
  return temporary;
}

}  // namespace

PendingFile::PendingFile(std::filesystem::path target)
    : m_target(std::move(target)), m_temporary(temporaryBeside(m_target)) {
  m_stream.open(m_temporary, std::ios::binary | std::ios::trunc);
  if (!m_stream) fail("cannot create", std::error_code(errno, std::generic_category()));
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::fail(const std::string& what, const std::error_code& code) {
  if (m_error.empty()) m_error = what + ": " + code.message();
  return false;
}

bool PendingFile::write(std::string_view bytes) {
  if (!m_error.empty() || m_done) return false;
  m_stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!m_stream) return fail("cannot write", std::error_code(errno, std::generic_category()));
  return true;
}

bool PendingFile::commit() {
  if (m_done) return m_error.empty();
  if (m_error.empty()) {
    m_stream.flush();
    if (!m_stream) fail("cannot write", std::error_code(errno, std::generic_category()));
    m_stream.close();
  }
  if (!m_error.empty()) {
    discard();
    return false;
  }
  std::error_code code;
  std::filesystem::rename(m_temporary, m_target, code);
  if (code) {
    fail("cannot replace the file", code);
    discard();
    return false;
  }
  m_done = true;
  return true;
}

void PendingFile::discard() {
  if (m_done) return;
  m_done = true;
  if (m_stream.is_open()) m_stream.close();
  std::error_code ignored;
  std::filesystem::remove(m_temporary, ignored);
}

bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  PendingFile file(path);
  const bool written = file.write(bytes) && file.commit();
  if (!written && error) *error = file.error();
  return written;
}

}  // namespace tessaly
