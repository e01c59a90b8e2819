#pragma once

#include <cstddef>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tessaly::testing_support {

// The process's peak resident memory can be measured from a starting point
// on Linux only: resetPeakMemory() lowers the peak to what is resident now,
// and peakMemoryBytes() reads it. Both answer false / nothing elsewhere.

inline bool resetPeakMemory() {
#ifdef __linux__
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
#else
  return false;
#endif
}

inline std::optional<std::size_t> peakMemoryBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    std::size_t kib = 0;
    if (fields >> kib) return kib * 1024;
  }
  return std::nullopt;
}

}  // namespace tessaly::testing_support
