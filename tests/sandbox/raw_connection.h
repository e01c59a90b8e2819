#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tessaly::testing_support {

// A bare TCP connection to the sandbox, for clients no HTTP library would
// be: ones that send half a request and wait, or lie about their body.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return m_connected; }
  bool send(const std::string& bytes);
  // Everything the sandbox sends until it closes the connection, or until
  // `wait` passes; `closed` tells which.
  std::string receiveUntilClosed(std::chrono::milliseconds wait, bool& closed);

 private:
  std::uintptr_t m_socket;
  bool m_connected = false;
};

}  // namespace tessaly::testing_support
