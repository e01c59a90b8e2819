// A hostile item answer: 60 MiB of empty elements (<b/>, 15.7 million of
// them) under an item, as a gateway reached over plain http may send within
// the body cap. XmlDocument reads it as an item query does, within the item
// limits (it fails as too large), against pugixml building its tree of the
// same bytes. Prints, for each side, the time of one load and the peak
// memory it added to what was resident before, then ours/pugixml.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "net/network_policy.h"
#include "support/peak_memory.h"
#include "xml/xml_document.h"

namespace tessaly::bench {
namespace {

using testing_support::peakMemoryBytes;
using testing_support::resetPeakMemory;

constexpr std::size_t kAnswerBytes = 60u << 20;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kRuns = 5;

std::string hostileAnswer() {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>T</title>";
  std::string block;
  while (block.size() < 64 * 1024) block += "<b/>";
  body.reserve(kAnswerBytes + 64);
  while (body.size() + block.size() < kAnswerBytes) body += block;
  return body + "</item></item_get_response>";
}

struct Measured {
  double milliseconds = 0;  // median of kRuns loads
  double peakMiB = 0;       // added by the first load
};

// Runs `load` kRuns times; `load` keeps what it made until it returns.
Measured measure(const std::function<bool()>& load) {
  Measured measured;
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    malloc_trim(0);
    resetPeakMemory();
    const double before = static_cast<double>(peakMemoryBytes().value_or(0));
    const auto start = std::chrono::steady_clock::now();
    if (!load()) std::printf("a load went otherwise than expected\n");
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (run == 0)
      measured.peakMiB = (static_cast<double>(peakMemoryBytes().value_or(0)) - before) / kMiB;
  }
  std::sort(times.begin(), times.end());
  measured.milliseconds = times[times.size() / 2];
  return measured;
}

}  // namespace
}  // namespace tessaly::bench

int main() {
  using namespace tessaly;
  using namespace tessaly::bench;
  const std::string answer = hostileAnswer();
  std::printf("answer: %zu bytes, UTF-8, empty elements under the item\n", answer.size());
  if (!resetPeakMemory() || !peakMemoryBytes()) {
    std::printf("the peak memory cannot be measured here\n");
    return 1;
  }
  const Measured ours = measure([&] {
    XmlDocument document;
    document.setLoadLimits({.elements = kMaxAnswerElements,
                            .attributes = kMaxAnswerAttributes,
                            .cdataSections = kMaxAnswerCdataSections});
    return !document.loadBytes(answer) && document.loadFailure() == XmlLoadFailure::tooManyElements;
  });
  const Measured pugi = measure([&] {
    pugi::xml_document document;
    return static_cast<bool>(document.load_buffer(answer.data(), answer.size()));
  });
  std::printf("%-36s %10s %10s\n", "", "ms", "peak MiB");
  std::printf("%-36s %10.1f %10.1f\n", "ours (item limits: fails too large)", ours.milliseconds,
              ours.peakMiB);
  std::printf("%-36s %10.1f %10.1f\n", "pugixml (whole tree)", pugi.milliseconds, pugi.peakMiB);
  std::printf("%-36s %10.2f %10.2f\n", "ours / pugixml", ours.milliseconds / pugi.milliseconds,
              ours.peakMiB / pugi.peakMiB);
  return 0;
}
