#include "shared/pending_file.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <system_error>

#include "shared/file_failure.h"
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

// Whether anything, a link included, has the name.
bool nameTaken(const std::filesystem::path& name) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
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

// Keeps the first failure: `what` failed (ASCII, so GBK as it is) for the
// reason and of the kind of `cause`.
Failure PendingFile::fail(std::string_view what, const Failure& cause) {
  if (!m_failure) {
    m_failure = Failure{cause.kind, gbkFromPath(m_target), std::string(what) + ": " + cause.detail};
  }
  return *m_failure;
}

// A file that is there and read-only, to this user or to everyone, is the
// user's own decision not to have it replaced.
Result<void> PendingFile::targetReplaceable() {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(m_target, code);
  if (!std::filesystem::exists(status)) return {};
  if ((status.permissions() & kAnyWrite) == std::filesystem::perms::none ||
      !userMayWrite(m_target)) {
    return fail("the file is read-only",
                fileFailure(m_target, std::make_error_code(std::errc::permission_denied)));
  }
  return {};
}

void PendingFile::createTemporary() {
  for (int attempt = 1;; ++attempt) {
    const std::filesystem::path name = pendingTemporaryName(m_target);
    const Result<void> created = m_file.create(name);
    if (created) {
      m_temporary = name;
      break;
    }
    if (attempt == kNameTries || !nameTaken(name)) {
      fail("cannot create", created.failure());
      return;
    }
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

Result<void> PendingFile::write(std::string_view bytes) {
  if (m_failure) return *m_failure;
  if (m_done) return Failure{FailureKind::other, gbkFromPath(m_target), "cannot write: closed"};
  if (Result<void> written = m_file.write(bytes); !written) {
    return fail("cannot write", written.failure());
  }
  return {};
}

Result<void> PendingFile::commit() {
  if (m_done) return state();
  if (!m_failure) {
    if (Result<void> closed = m_file.close(); !closed) fail("cannot write", closed.failure());
  }
  // Checked again: the target may have been made read-only meanwhile.
  if (m_failure || !targetReplaceable()) {
    discard();
    return *m_failure;
  }
  std::error_code code;
  std::filesystem::rename(m_temporary, m_target, code);
  if (code) {
    const Failure failure = fail("cannot replace the file", fileFailure(m_target, code));
    discard();
    return failure;
  }
  m_done = true;
  return {};
}

Result<void> PendingFile::state() const {
  if (m_failure) return *m_failure;
  return {};
}

void PendingFile::discard() {
  if (m_done) return;
  m_done = true;
  static_cast<void>(m_file.close());
  if (m_temporary.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(m_temporary, ignored);
}

Result<void> writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  PendingFile file(path);
  if (Result<void> written = file.write(bytes); !written) return written;
  return file.commit();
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
