#include "net/tls_trust.h"

#include <exception>
#include <mutex>
#include <utility>

namespace tessaly {
namespace {

std::mutex& trustMutex() {
  static std::mutex mutex;
  return mutex;
}

// libcurl opens the file with the C library's narrow fopen: the native
// bytes on POSIX, the ANSI code page on Windows, where the libcurl we build
// has no wide-character names.
std::string& authorityName() {
  static std::string name;
  return name;
}

}  // namespace

void trustExtraAuthority(const std::filesystem::path& authorityFile) {
  std::string name;
  try {
    name = authorityFile.string();
  } catch (const std::exception&) {
    // A name the ANSI code page cannot hold names no file libcurl can open;
    // trusting none, the service's certificate is refused with its reason.
  }
  std::lock_guard lock(trustMutex());
  authorityName() = std::move(name);
}

namespace net_detail {

void applyTlsTrust(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  std::lock_guard lock(trustMutex());
  // libcurl copies the text, so it may change after this.
  if (!authorityName().empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, authorityName().c_str());
}

}  // namespace net_detail
}  // namespace tessaly
