#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "api/item_query.h"
#include "support/case_name.h"
#include "support/peak_memory.h"

namespace tessaly {
namespace {

using testing_support::peakMemoryBytes;
using testing_support::resetPeakMemory;

constexpr std::size_t kAnswerBytes = 60u << 20;
constexpr std::size_t kMiB = 1u << 20;

struct MemoryCase {
  const char* label;
  std::string repeated;  // fills the item up to kAnswerBytes
  int workers;
  std::size_t mostMiB;
};

// An item answer as a hostile gateway may send it within the body cap.
std::string hostileAnswer(const std::string& repeated) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><item_get_response><item><title>T</title>";
  std::string block;
  while (block.size() < 64 * 1024) block += repeated;
  body.reserve(kAnswerBytes + 64);
  while (body.size() + block.size() < kAnswerBytes) body += block;
  return body + "</item></item_get_response>";
}

// Each worker asks for one item with its own query and its own answer, as
// the copy workers do; exits 0 when the peak stayed within the bound.
[[noreturn]] void askAndMeasure(const MemoryCase& c) {
  if (!resetPeakMemory()) std::_Exit(2);
  const CredentialList list(std::vector<CredentialSet>{{"key", "secret"}});
  ManualClock clock;
  std::vector<std::thread> workers;
  for (int i = 0; i < c.workers; ++i) {
    workers.emplace_back([&] {
      std::string body = hostileAnswer(c.repeated);
      ItemQuery query(list, "gw.localhost", clock, [&](const std::string&, std::stop_token) {
        return NetAnswer{std::move(body), 200};
      });
      const Result<void> asked = query.ask("1", {}, {});
      if (asked.ok() || asked.failure().kind != FailureKind::tooLarge) std::_Exit(3);
    });
  }
  for (std::thread& worker : workers) worker.join();
  const auto peak = peakMemoryBytes();
  std::fprintf(stderr, "peak %zu MiB\n", peak.value_or(0) / kMiB);
  std::_Exit(peak && *peak < c.mostMiB * kMiB ? 0 : 1);
}

class ItemQueryMemoryTest : public testing::TestWithParam<MemoryCase> {};

// Reading an answer costs a small multiple of its size, whatever its shape;
// measured in a child process from a reset peak.
TEST_P(ItemQueryMemoryTest, PeakFollowsTheAnswerSize) {
#ifndef __linux__
  GTEST_SKIP() << "the peak is read from /proc";
#endif
  EXPECT_EXIT(askAndMeasure(GetParam()), testing::ExitedWithCode(0), "peak");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemQueryMemoryTest,
    testing::Values(MemoryCase{"empty_elements_one_worker", "<b/>", 1, 512},
                    MemoryCase{"attributes_one_worker", "<b a=\"\" c=\"\" d=\"\" e=\"\"/>", 1, 512},
                    MemoryCase{"empty_elements_five_workers", "<b/>", 5, 1536}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
