#include "shared/pending_file.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <system_error>

#include "shared/path_text.h"

namespace tessaly {

namespace {

constexpr std::string_view kTemporaryMark = ".tessaly-";
constexpr std::size_t kRandomDigits = 16;
// A name already taken (a leftover, or something planted) is passed over
// for a fresh random one; a folder where every try is taken is a failure.
constexpr int kNameTries = 8;

std::string randomHexDigits() {
  thread_local std::mt19937_64 engine = [] {
    std::random_device device;
    return std::mt19937_64((std::uint64_t{device()} << 32) ^ device());
  }();
  std::uint64_t value = engine();
  std::string digits(kRandomDigits, '0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, value >>= 4) {
    *digit = "0123456789abcdef"[value & 0xF];
  }
  return digits;
}

}  // namespace

std::filesystem::path pendingTemporaryName(const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  temporary += std::string(kTemporaryMark) + randomHexDigits();
  return temporary;
}

namespace {

constexpr auto kAnyWrite = std::filesystem::perms::owner_write |
                           std::filesystem::perms::group_write |
                           std::filesystem::perms::others_write;

}  // namespace

PendingFile::PendingFile(std::filesystem::path target) : m_target(std::move(target)) {
  if (targetReplaceable()) createTemporary();
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::fail(const std::string& what, const std::error_code& code) {
  if (m_error.empty()) {
    m_error = what + ": " + code.message();
    m_errorCode = code;
  }
  return false;
}

// A file that is there and read-only, to this user or to everyone, is the
// user's own decision not to have it replaced.
bool PendingFile::targetReplaceable() {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(m_target, code);
  if (!std::filesystem::exists(status)) return true;
  if ((status.permissions() & kAnyWrite) == std::filesystem::perms::none ||
      !userMayWrite(m_target)) {
    return fail("the file is read-only", std::make_error_code(std::errc::permission_denied));
  }
  return true;
}

void PendingFile::createTemporary() {
  std::error_code code;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::filesystem::path name = pendingTemporaryName(m_target);
    code = m_file.create(name);
    if (!code) {
      m_temporary = name;
      break;
    }
    if (code != std::errc::file_exists) break;
  }
  if (code) {
    fail("cannot create", code);
    return;
  }
  // The replacement gets the permissions of the file it replaces. A file
  // system without permissions (a FAT stick) refuses, which changes nothing.
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(m_target, ignored);
  if (std::filesystem::exists(status)) {
    std::filesystem::permissions(m_temporary, status.permissions(),
                                 std::filesystem::perm_options::replace, ignored);
  }
}

bool PendingFile::write(std::string_view bytes) {
  if (!m_error.empty() || m_done) return false;
  if (std::error_code code = m_file.write(bytes)) return fail("cannot write", code);
  return true;
}

bool PendingFile::commit() {
  if (m_done) return m_error.empty();
  if (m_error.empty()) {
    if (std::error_code code = m_file.close()) fail("cannot write", code);
  }
  // Checked again: the target may have been made read-only meanwhile.
  if (!m_error.empty() || !targetReplaceable()) {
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
  m_file.close();
  if (m_temporary.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(m_temporary, ignored);
}

bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  PendingFile file(path);
  const bool written = file.write(bytes) && file.commit();
  if (!written && error) *error = file.error();
  return written;
}

bool isPendingTemporaryName(std::string_view fileName) {
  const std::size_t suffix = kTemporaryMark.size() + kRandomDigits;
  if (fileName.size() <= suffix) return false;
  const std::string_view tail = fileName.substr(fileName.size() - suffix);
  const std::string_view digits = tail.substr(kTemporaryMark.size());
  return tail.starts_with(kTemporaryMark) && std::all_of(digits.begin(), digits.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::size_t removeStalePendingFiles(const std::filesystem::path& folder,
                                    std::filesystem::file_time_type before) {
  std::size_t removed = 0;
  std::error_code code;
  for (std::filesystem::directory_iterator entry(folder, code), end; !code && entry != end;
       entry.increment(code)) {
    if (!isPendingTemporaryName(utf8FromPath(entry->path().filename()))) continue;
    std::error_code entryCode;
    if (!std::filesystem::is_regular_file(entry->symlink_status(entryCode))) continue;
    const std::filesystem::file_time_type written = entry->last_write_time(entryCode);
    if (entryCode || written >= before) continue;
    if (std::filesystem::remove(entry->path(), entryCode)) ++removed;
  }
  return removed;
}

}  // namespace tessaly
