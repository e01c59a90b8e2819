#pragma once

#include <chrono>
#include <cstddef>

namespace tessaly {

// What a client may take of the sandbox. A request's header is read whole
// before a serving thread takes it, and its body within a limit, so a slow
// or stalled client cannot hold the threads every other client needs.
struct ConnectionLimits {
  // A request's header arrives whole within this time of the connection
  // opening or of the end of its previous answer.
  std::chrono::milliseconds header{std::chrono::seconds(10)};
  // An answered connection that sends nothing more is closed after this.
  std::chrono::milliseconds idle{std::chrono::seconds(2)};
  // A request's body arrives whole within this time of its header.
  std::chrono::milliseconds body{std::chrono::seconds(20)};
  // A client that takes no part of an answer for this long is left.
  std::chrono::milliseconds write{std::chrono::seconds(5)};
  std::size_t headerBytes = 64 * 1024;
  std::size_t bodyBytes = 8 * 1024 * 1024;
};

}  // namespace tessaly
