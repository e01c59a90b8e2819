/*
 * Holds each client connection's unread bytes and adapts them for the HTTP library.
 * Connection::receive appends what arrives to the pending bytes, and decrypts it first through a
 * TLS session when the first chunk opened a handshake. Connection::head checks those bytes until a
 * request header is whole and within the limits; refuse answers one that is over a limit. A
 * ConnectionStream is built only once head reports a complete header. Its reads drain the pending
 * bytes and then the socket within a time and byte budget, and its writes go through
 * Connection::send, which seals them under TLS.
 */
#include "connection_stream.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "text/ascii_text.h"

namespace tessaly {
namespace {

constexpr std::size_t kReceiveBytes = 16 * 1024;
// The first byte of a TLS handshake record; no HTTP request begins with it.
constexpr char kTlsHandshakeRecord = 0x16;

// The value of Content-Length in a request header, 0 when there is none.
std::size_t contentLength(std::string_view header) {
  // Lowercasing makes the header-name match case-insensitive. The leading CRLF keeps the request
  // line from matching and allows only a whole header name.
  const std::string lower = lowerAscii(header);
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  std::size_t value = 0;
  // 17 is the length of "\r\ncontent-length:"; spaces after the colon are skipped.
  const auto first = lower.find_first_not_of(' ', at + 17);
  if (first == std::string::npos) return 0;
  // from_chars stops at the first non-digit, so "42\r\n" gives 42; a value with no digits leaves
  // 0.
  const auto [end, error] =
      std::from_chars(lower.data() + first, lower.data() + lower.size(), value);
  // A length too long to read is over every limit.
  return error == std::errc::result_out_of_range ? SIZE_MAX : value;
}

}  // namespace

Connection::Head Connection::head(const ConnectionLimits& limits) const {
  const auto end = m_pending.find("\r\n\r\n");
  if (end == std::string::npos)
    return m_pending.size() >= limits.headerBytes ? Head::tooLarge : Head::incomplete;
  // end + 4 counts the blank line, so a header of exactly headerBytes bytes passes.
  if (end + 4 > limits.headerBytes) return Head::tooLarge;
  // The header is cut just after its last line's CRLF, so body bytes already received are never
  // searched for a length.
  return contentLength(std::string_view(m_pending).substr(0, end + 2)) > limits.bodyBytes
             ? Head::bodyTooLarge
             : Head::complete;
}

bool Connection::receive() {
  std::array<char, kReceiveBytes> bytes;
  const long got = receiveBytes(m_socket, bytes.data(), bytes.size());
  if (got <= 0) return false;
  const std::string_view received(bytes.data(), static_cast<std::size_t>(got));
  // Only the first chunk decides; a connection that began in plain HTTP never switches to TLS
  // later.
  if (!m_firstBytesSeen && m_identity && received.front() == kTlsHandshakeRecord)
    m_tls = std::make_unique<TlsSession>(*m_identity);
  m_firstBytesSeen = true;
  if (!m_tls) {
    m_pending.append(received);
    return true;
  }
  std::string reply;
  // The reply, such as handshake records, is sent before `sound` is judged, so bytes the session
  // produced go out even when it reports failure.
  const bool sound = m_tls->receive(received, m_pending, reply);
  return sendAll(reply) && sound;
}

bool Connection::sendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    // The write limit applies to each partial send, not to the whole answer: a slow client that
    // keeps taking bytes is never cut off.
    if (!waitForSocket(m_socket, true, m_writeLimit)) return false;
    const long sent = sendBytes(m_socket, bytes.data(), bytes.size());
    // A send of 0 bytes counts as failure, or the loop could spin forever.
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool Connection::send(std::string_view bytes) {
  if (!m_tls) return sendAll(bytes);
  std::string sealed;
  return m_tls->send(bytes, sealed) && sendAll(sealed);
}

void Connection::refuse(Head head) {
  const std::string answer =
      std::string("HTTP/1.1 ") +
      (head == Head::tooLarge ? "431 Request Header Fields Too Large" : "413 Payload Too Large") +
      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  send(answer);
}

ConnectionStream::ConnectionStream(Connection& connection, const ConnectionLimits& limits)
    : m_connection(connection),
      m_writeLimit(limits.write),
      m_readUntil(std::chrono::steady_clock::now() + limits.body),
      m_readBytesLeft(connection.pending().find("\r\n\r\n") + 4 + limits.bodyBytes) {}

std::chrono::milliseconds ConnectionStream::readTimeLeft() const {
  // Rounding up turns 0.4 ms left into 1 ms rather than 0. The clamp makes a passed deadline a
  // zero-wait poll instead of a negative timeout.
  return std::max(
      std::chrono::milliseconds(0),
      std::chrono::ceil<std::chrono::milliseconds>(m_readUntil - std::chrono::steady_clock::now()));
}

bool ConnectionStream::is_readable() const {
  // Bytes already pending are readable without touching the socket.
  return !m_connection.pending().empty() ||
         waitForSocket(m_connection.socket(), false, readTimeLeft());
}

bool ConnectionStream::is_writable() const {
  return waitForSocket(m_connection.socket(), true, m_writeLimit);
}

ssize_t ConnectionStream::read(char* data, std::size_t size) {
  std::string& pending = m_connection.pending();
  // Bytes received may decrypt to nothing yet (part of a TLS record).
  while (m_readBytesLeft > 0 && pending.empty()) {
    if (!waitForSocket(m_connection.socket(), false, readTimeLeft()) || !m_connection.receive())
      break;
  }
  // The request fails and the stream is marked broken when the budget is spent, even if bytes are
  // waiting, or when nothing arrived before the deadline or the peer closed.
  if (m_readBytesLeft == 0 || pending.empty()) {
    m_broken = true;
    return -1;
  }
  const std::size_t taken = std::min({size, pending.size(), m_readBytesLeft});
  std::memcpy(data, pending.data(), taken);
  pending.erase(0, taken);
  m_readBytesLeft -= taken;
  return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* data, std::size_t size) {
  // Once broken, every later write fails too, so none of the rest of the answer is sent.
  if (m_broken || !m_connection.send(std::string_view(data, size))) {
    m_broken = true;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  socketEndpoint(m_connection.socket(), true, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  socketEndpoint(m_connection.socket(), false, ip, port);
}

socket_t ConnectionStream::socket() const { return static_cast<socket_t>(m_connection.socket()); }

}  // namespace tessaly
