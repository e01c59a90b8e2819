#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <string>

namespace tessaly {

// The one extra certificate authority https transfers trust, for a test
// service with a certificate of its own (hosts.ini names it); an empty path
// trusts none. Process-wide: every transfer started afterwards uses it.
// Certificates are verified always, peer and host name alike.
void trustExtraAuthority(const std::filesystem::path& authorityFile);

namespace net_detail {

// Sets a new easy handle's certificate checks: verification on, and the
// extra authority's file as its bundle when one is named. The system's
// certificate folder stays in use where the TLS library reads one.
void applyTlsTrust(CURL* easy);

}  // namespace net_detail
}  // namespace tessaly
