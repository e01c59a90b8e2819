#pragma once

#include <string>
#include <system_error>

namespace tessaly {

// What kind of thing went wrong, as the user is told it. Each kind has one
// short text and one piece of advice in Chinese (the window and the
// operation log) and in English (the command line); the library's own
// words only follow as a detail. Run journals store kinds by number, so a
// new kind goes last and kLastFailureKind names it.
enum class FailureKind {
  connectionRefused,  // nothing answers at the host's address and port
  nameNotResolved,    // the host name does not resolve
  timedOut,
  tooSlow,
  httpStatus,  // the server answered with an error status
  tls,         // the secure connection could not be made
  tooLarge,    // an answer past the size limits
  notPicture,
  emptyPicture,
  diskFull,
  readOnly,  // a read-only disk or a folder without write permission
  gatewayRefused,
  noCredentials,
  notAnItemId,
  noTitle,
  valueRefused,    // a value of the item that fits no column of the package
  packageProblem,  // the package's read-back check found a fault in the row
  hostDown,        // not tried: the run ended as the gateway could not be reached
  other,
  connectionLost,  // the server closed or reset the connection before its answer was whole
  settingRefused,  // an option or a save path the user chose; the detail is the whole text
  stopped,         // the caller's stop ended it before it was done
};
inline constexpr FailureKind kLastFailureKind = FailureKind::stopped;

// One failure: its kind, where it happened (a host, an address or a file)
// and the detail (the library's or the gateway's own words). GBK.
struct Failure {
  FailureKind kind = FailureKind::other;
  std::string where{};
  std::string detail{};
  // The HTTP status of the final answer, where one came; the user's text
  // names it for httpStatus only.
  long status = 0;

  friend bool operator==(const Failure&, const Failure&) = default;
};

// The kind's short name: GBK Chinese, and English.
std::string chineseKindText(FailureKind kind);
std::string englishKindText(FailureKind kind);

// The whole text of a failure: what failed, where, what to do, then the
// detail. "无法连接服务器：gw.localhost:80。请确认……（详情：…）" in GBK,
// "connection refused: gw.localhost:80; check … (detail: …)" in UTF-8.
std::string chineseFailureText(const Failure& failure);
std::string englishFailureText(const Failure& failure);

// Whether the kind says the host could not be connected to at all.
bool isConnectFailure(FailureKind kind);

// The kind of a failed file operation: disk full, read-only or other.
FailureKind fileFailureKind(const std::error_code& code);

}  // namespace tessaly
