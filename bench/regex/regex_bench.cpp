// The page reader's four item/price pattern pairs over a ~512 KB GBK result
// page: RegexMatcher (GBK in, GBK groups out; the page converted once into a
// RegexSubject for all its patterns, as the page reader does, and that
// conversion included) against JIT-compiled pcre2_match over the page's
// UTF-8 form. Prints ours/raw at the
// end of the run.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "result_page.h"
#include "support/ratio_report.h"
#include "text/code_page.h"
#include "text/regex_matcher.h"

namespace tessaly::bench {
namespace {

struct PatternPair {
  const char* kind;
  const char* item;
  const char* price;
};

// Patterns as the page reader writes them (UTF-8 here; GBK for RegexMatcher).
constexpr std::array<PatternPair, 4> kPairs = {{
    {"ordinary",
     "<a target=\"_blank\" href=\"(.*?)\" class=\"permalink\" style=\"\">\n(.*?)\n\\s*</a>",
     "&yen;</s><strong>(.*?)</strong>\n"},
    {"newer", "<a class=\"item-name\" href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
     "<span class=\"c-price\">(.*?)</span>"},
    {"street", "<a title=\"(.*?)\"  href=\".*?id=(.*?)\" target=\"_blank\">",
     "<strong>(.*?) 元</strong>"},
    {"newer with attributes",
     "<a class=\"item-name\" .*? href=\".*?id=(.*?)\" target=\"_blank\">(.*?)</a>",
     "<span class=\"c-price\">(.*?)</span>"},
}};
constexpr int kAllPairs = static_cast<int>(kPairs.size());

// Different pages taken in turn, as a reader meets a new page each time.
constexpr std::size_t kPages = 3;

const std::array<std::string, kPages>& pagesGbk() {
  static const std::array<std::string, kPages> pages = {resultPageGbk(512 * 1024, 20130501u),
                                                        resultPageGbk(512 * 1024, 20130502u),
                                                        resultPageGbk(512 * 1024, 20130503u)};
  return pages;
}

const std::array<std::string, kPages>& pagesUtf8() {
  static const std::array<std::string, kPages> pages = {
      gbkToUtf8(pagesGbk()[0]), gbkToUtf8(pagesGbk()[1]), gbkToUtf8(pagesGbk()[2])};
  return pages;
}

// --- ours --------------------------------------------------------------------

struct OurPair {
  RegexMatcher item;
  RegexMatcher price;
};

std::vector<OurPair> ourPairs() {
  std::vector<OurPair> pairs(kPairs.size());
  for (std::size_t k = 0; k < kPairs.size(); ++k) {
    pairs[k].item.create(utf8ToGbk(kPairs[k].item));
    pairs[k].price.create(utf8ToGbk(kPairs[k].price));
  }
  return pairs;
}

void collect(RegexMatcher& matcher, const RegexSubject& page, int groups,
             std::vector<std::string>& out) {
  const int count = matcher.execute(page);
  for (int i = 1; i <= count; ++i) {
    for (int j = 1; j <= groups; ++j) out.push_back(matcher.subMatch(i, j));
  }
}

void runOurs(std::vector<OurPair>& pairs, int which, const std::string& page,
             std::vector<std::string>& out) {
  const RegexSubject subject(page);
  for (int k = 0; k < kAllPairs; ++k) {
    if (which != kAllPairs && which != k) continue;
    collect(pairs[k].item, subject, 2, out);
    collect(pairs[k].price, subject, 1, out);
  }
}

// --- raw PCRE2 -----------------------------------------------------------------

class RawPattern {
 public:
  explicit RawPattern(const char* pattern) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                           PCRE2_UTF | PCRE2_CASELESS | PCRE2_MULTILINE, &error, &offset, context);
    pcre2_compile_context_free(context);
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
    m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
  }
  RawPattern(const RawPattern&) = delete;
  RawPattern& operator=(const RawPattern&) = delete;
  ~RawPattern() {
    pcre2_match_data_free(m_data);
    pcre2_code_free(m_code);
  }

  // Every match left to right, groups 1..groups copied out.
  void collect(const std::string& subject, int groups, std::vector<std::string>& out) {
    const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(m_data);
    std::size_t from = 0;
    while (from <= subject.size()) {
      if (pcre2_match(m_code, text, subject.size(), from, PCRE2_NO_UTF_CHECK, m_data, nullptr) < 0)
        break;
      for (int j = 1; j <= groups; ++j) {
        const PCRE2_SIZE start = vector[2 * j];
        const PCRE2_SIZE end = vector[2 * j + 1];
        out.push_back(start == PCRE2_UNSET ? std::string() : subject.substr(start, end - start));
      }
      from = vector[1] > vector[0] ? vector[1] : vector[1] + 1;
    }
  }

 private:
  pcre2_code* m_code = nullptr;
  pcre2_match_data* m_data = nullptr;
};

struct RawPair {
  RawPattern item;
  RawPattern price;
  explicit RawPair(const PatternPair& pair) : item(pair.item), price(pair.price) {}
};

std::vector<std::unique_ptr<RawPair>> rawPairs() {
  std::vector<std::unique_ptr<RawPair>> pairs;
  for (const PatternPair& pair : kPairs) pairs.push_back(std::make_unique<RawPair>(pair));
  return pairs;
}

void runRaw(std::vector<std::unique_ptr<RawPair>>& pairs, int which, const std::string& page,
            std::vector<std::string>& out) {
  for (int k = 0; k < kAllPairs; ++k) {
    if (which != kAllPairs && which != k) continue;
    pairs[k]->item.collect(page, 2, out);
    pairs[k]->price.collect(page, 1, out);
  }
}

// --- benchmarks ----------------------------------------------------------------

// Runs `run(page, out)` over the pages in turn; `out` collects the groups.
template <typename Run>
void timePages(benchmark::State& state, const std::array<std::string, kPages>& pages, Run run) {
  std::vector<std::string> out;
  std::size_t turn = 0;
  for (auto _ : state) {
    out.clear();
    run(pages[turn++ % kPages], out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["groups"] = static_cast<double>(out.size());
}

void benchOurs(benchmark::State& state, int which) {
  auto pairs = ourPairs();
  timePages(state, pagesGbk(),
            [&](const std::string& page, auto& out) { runOurs(pairs, which, page, out); });
}

void benchRaw(benchmark::State& state, int which) {
  auto pairs = rawPairs();
  timePages(state, pagesUtf8(),
            [&](const std::string& page, auto& out) { runRaw(pairs, which, page, out); });
}

// A pattern that never matches and that PCRE2 rejects with one fast scan:
// what is left of our time is taking the page in (conversion and checks).
void benchConversion(benchmark::State& state) {
  RegexMatcher matcher;
  matcher.create("\\x00");
  std::size_t turn = 0;
  for (auto _ : state) benchmark::DoNotOptimize(matcher.execute(pagesGbk()[turn++ % kPages]));
}

// The same pattern over a subject built beforehand: what each further
// pattern over an already converted page pays besides its own matching.
void benchBuiltSubject(benchmark::State& state) {
  RegexMatcher matcher;
  matcher.create("\\x00");
  const RegexSubject subject(pagesGbk()[0]);
  for (auto _ : state) benchmark::DoNotOptimize(matcher.execute(subject));
}

std::string pairName(int which) {
  return which == kAllPairs ? "all" : "pair" + std::to_string(which + 1);
}

// Both sides must find the same groups, or the comparison means nothing.
bool sameResults() {
  auto ours = ourPairs();
  auto raw = rawPairs();
  bool same = true;
  for (int k = 0; k < kAllPairs; ++k) {
    std::vector<std::string> a;
    std::vector<std::string> b;
    for (std::size_t page = 0; page < kPages; ++page) {
      runOurs(ours, k, pagesGbk()[page], a);
      runRaw(raw, k, pagesUtf8()[page], b);
    }
    std::printf("pair %d (%s): %zu groups", k + 1, kPairs[k].kind, a.size());
    bool pairSame = a.size() == b.size();
    for (std::size_t i = 0; pairSame && i < a.size(); ++i) pairSame = gbkToUtf8(a[i]) == b[i];
    std::printf("%s\n", pairSame ? "" : "  MISMATCH with raw PCRE2");
    same = same && pairSame && !a.empty();
  }
  return same;
}

}  // namespace
}  // namespace tessaly::bench

int main(int argc, char** argv) {
  using namespace tessaly::bench;
  for (std::size_t page = 0; page < kPages; ++page) {
    std::printf("page %zu: %zu bytes GBK, %zu bytes UTF-8\n", page + 1, pagesGbk()[page].size(),
                pagesUtf8()[page].size());
  }
  if (!sameResults()) {
    std::printf("results differ from raw PCRE2; no timing\n");
    return 1;
  }
  for (int which = 0; which <= kAllPairs; ++which) {
    for (benchmark::internal::Benchmark* bench :
         {benchmark::RegisterBenchmark(("ours/" + pairName(which)).c_str(), benchOurs, which),
          benchmark::RegisterBenchmark(("raw/" + pairName(which)).c_str(), benchRaw, which)}) {
      bench->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
    }
  }
  benchmark::RegisterBenchmark("ours/page intake only", benchConversion)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ours/built subject", benchBuiltSubject)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<RatioReporter::Ratio> ratios;
  for (int which = 0; which <= kAllPairs; ++which) {
    ratios.push_back({pairName(which), "ours/" + pairName(which), "raw/" + pairName(which)});
  }
  reporter.printRatios("ours / raw (target at most 1.3)", ratios);
  benchmark::Shutdown();
  return 0;
}
