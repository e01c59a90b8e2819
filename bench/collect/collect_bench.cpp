// Item list collection against its time budgets, each measured in this run
// and printed with its ratio (budget or bound over the measured time; 1.0 or
// more meets it):
//   readers  - the five page readers over a 100-page shop of the in-process
//              sandbox at 20 ms per request, against 100 x 20 ms / 5;
//   parse    - ResultPageParser (cut plus the four pattern pairs) on result
//              pages of about 512 KB, against 10 ms a page;
//   list     - export and import of a 100,000-row list file, against 1 s each.
// Usage: collect_bench [rounds] (default 3; the median round counts).
// Exit code 1 when a run gave wrong results, so a fast failure never passes
// for a fast run.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "collect/collect_front_end.h"
#include "collect/collect_mode.h"
#include "collect/intake_state.h"
#include "collect/list_file.h"
#include "collect/page_fetch.h"
#include "collect/page_readers.h"
#include "collect/result_page.h"
#include "sandbox/catalogue.h"
#include "sandbox/pages.h"
#include "sandbox/sandbox_server.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kShopPages = 100;
constexpr int kLatencyMs = 20;
constexpr double kParseBudgetSeconds = 0.010;
constexpr std::size_t kListRows = 100'000;
constexpr double kListBudgetSeconds = 1.0;

bool g_failed = false;

void fail(const std::string& what) {
  std::printf("FAILED: %s\n", what.c_str());
  g_failed = true;
}

double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// CPU time of this thread: the machine may be shared, and CPU time is what
// the work itself costs.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// `cpu` below zero: not shown (work that mostly waits).
void printRatio(const char* what, double budget, double actual, double cpu = -1) {
  std::printf("%-52s budget %8.3f ms  wall %8.3f ms  ratio %6.2f", what, budget * 1000,
              actual * 1000, budget / actual);
  if (cpu >= 0) std::printf("  (cpu %8.3f ms, ratio %6.2f)", cpu * 1000, budget / cpu);
  std::printf("\n");
}

class QuietFrontEnd : public CollectFrontEnd {
 public:
  void setAddButtonEnabled(bool) override {}
  void setItemCount(std::size_t) override {}
  void showProgress(const CollectProgress&) override {}
  void showMessage(const std::string&, const std::string&) override {}
};

// --- readers -----------------------------------------------------------------

void benchReaders(int rounds) {
  const int perPage = 12;
  const int itemCount = kShopPages * perPage;
  SandboxServer sandbox(
      {.port = 0, .latencyMs = kLatencyMs, .extraItems = {}, .bulkShopItems = itemCount});
  if (!sandbox.start()) return fail("sandbox: " + sandbox.errorText());
  const CatalogueShop* shop = sandbox.catalogue().findShop(6);
  if (shop == nullptr || pageCount(*shop, static_cast<std::size_t>(itemCount)) != kShopPages)
    return fail("the sandbox's bulk shop does not have 100 pages");

  std::set<std::string> expected;
  for (const CatalogueItem* item : sandbox.catalogue().itemsOfShop(6))
    expected.insert(item->numIid);

  const double bound = kShopPages * (kLatencyMs / 1000.0) / PageReaders::kReaderCount;
  // One page fetched alone, several times: what a single request costs here
  // besides the sandbox's latency (also warms the client up).
  {
    const PageFetch fetch = webPageFetch();
    const std::string address = "http://" + sandbox.hostName("shop6") + "/search.htm?&pageNum=7";
    std::vector<double> single;
    for (int i = 0; i < 10; ++i) {
      const auto start = SteadyClock::now();
      if (fetch(address, {}).body.empty()) return fail("the bulk shop's page 7 did not load");
      single.push_back(secondsSince(start));
    }
    std::printf("  one page alone at %d ms latency: %.3f ms (median of 10)\n", kLatencyMs,
                median(single) * 1000);
  }
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    ItemList list;
    OperationLog log;
    QuietFrontEnd frontEnd;
    const auto start = SteadyClock::now();
    {
      PageReaders readers({list, log, frontEnd}, webPageFetch(),
                          "http://" + sandbox.hostName("item") + "/item.htm?id=");
      readers.start(kShopPages, CollectMode::shop,
                    {ListAddressKind::none, {}, sandbox.hostName("shop6")});
      readers.waitUntilIdle();
    }
    times.push_back(secondsSince(start));

    std::set<std::string> found;
    for (const ItemListRow& row : list.rows()) found.insert(row.id);
    if (list.size() != expected.size() || found != expected)
      fail("readers collected " + std::to_string(list.size()) + " rows, " +
           std::to_string(found.size()) + " distinct ids, not the shop's " +
           std::to_string(expected.size()));
    std::printf("  readers round %d: %.3f s, %zu rows\n", round + 1, times.back(), list.size());
  }
  printRatio("readers, 100 pages at 20 ms (bound/actual)", bound, median(times));
}

// --- parse -------------------------------------------------------------------

struct ParseCase {
  const char* label;
  PageLayout layout;
  bool cut;  // over kPageCutLength bytes (cut first), else just under it
  PageKind kind;
};

// Shop decoration before the result list, as a large shop page carries it:
// recommended items with Chinese titles and prices, scripts and navigation,
// with links that none of the four item patterns takes.
std::string decoration(std::size_t bytes) {
  static const std::string hot = utf8ToGbk("掌柜推荐 韩版修身 2013新款 包邮 热卖");
  static const std::string nav = utf8ToGbk("所有分类 新品上市 热销推荐 特价专区");
  static const std::string yuan = utf8ToGbk(" 元");
  std::string out;
  out.reserve(bytes + 512);
  for (unsigned i = 0; out.size() < bytes; ++i) {
    const std::string id = std::to_string(610000090000ULL + i);
    out +=
        "<li class=\"rec\"><a class=\"rec-name\" href=\"http://item.localhost/item.htm?id=" + id +
        "\" target=\"_blank\" title=\"" + hot + "\">" + hot + " " + std::to_string(i) +
        "</a><span class=\"rec-price\">&yen;" + std::to_string(19 + i % 300) + ".00</span><em>" +
        std::to_string(i % 97) + yuan + "</em></li>\n";
    if (i % 8 == 0)
      out += "<script type=\"text/javascript\">var g_rec = {\"id\": " + id +
             ", \"spm\": \"a1z10.1-c." + std::to_string(i) + "\", \"name\": \"" + nav +
             "\"};</script>\n";
    if (i % 16 == 0) out += "<div class=\"nav\"><a href=\"#\">" + nav + "</a></div>\n";
  }
  return out;
}

// Three different pages of `shop` (page 1 to 3) with decoration before the
// list up to about the wanted size. Different pages make every parse convert
// its own text, as a reader meets a new page each time.
std::vector<std::string> pagesOf(const CatalogueShop& shop,
                                 const std::vector<const CatalogueItem*>& items, bool cut) {
  const std::size_t target = cut ? 512 * 1024 : kPageCutLength - 600;
  const std::size_t bare = resultPage(shop, items, 1).size();
  const std::string filler = decoration(target > bare ? target - bare : 0);
  std::vector<std::string> pages;
  for (int page = 1; page <= 3; ++page) {
    std::string text = resultPage(shop, items, page);
    text.insert(text.find("<div class=\"search-result\">"), filler);
    pages.push_back(std::move(text));
  }
  return pages;
}

void benchParse(int rounds) {
  const Catalogue catalogue = buildDemoCatalogue();
  const std::vector<const CatalogueItem*> items = catalogue.itemsOfShop(1);
  const ParseCase cases[] = {
      {"parse, 512 KB page cut, layout 1", PageLayout::permalink, true, PageKind::ordinary},
      {"parse, 512,000-byte page, layout 1", PageLayout::permalink, false, PageKind::ordinary},
      {"parse, 512,000-byte page, layout 2", PageLayout::itemName, false, PageKind::newShop},
      {"parse, 512,000-byte page, layout 3", PageLayout::shopStreet, false, PageKind::shopStreet},
      {"parse, 512,000-byte page, layout 4 (all 4)", PageLayout::itemNameWide, false,
       PageKind::newShop},
  };
  const int parses = 10 * rounds;
  for (const ParseCase& c : cases) {
    CatalogueShop shop = *catalogue.findShop(1);
    shop.layout = c.layout;
    const std::vector<std::string> pages = pagesOf(shop, items, c.cut);
    if (c.cut != (pages[0].size() > kPageCutLength))
      fail(std::string(c.label) + ": page of " + std::to_string(pages[0].size()) + " bytes");
    ResultPageParser parser("http://item.localhost/item.htm?id=");
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int i = 0; i < parses; ++i) {
      std::string page = pages[static_cast<std::size_t>(i) % pages.size()];
      const double cpuStart = threadCpuSeconds();
      const auto start = SteadyClock::now();
      const ResultPage result = parser.parse(page);
      times.push_back(secondsSince(start));
      cpuTimes.push_back(threadCpuSeconds() - cpuStart);
      if (result.rows.size() != 12 || result.kind != c.kind)
        return fail(std::string(c.label) + ": " + std::to_string(result.rows.size()) + " rows");
    }
    char label[96];
    std::snprintf(label, sizeof label, "%s (%zu B)", c.label, pages[0].size());
    printRatio(label, kParseBudgetSeconds, median(times), median(cpuTimes));
  }
}

// --- list file ---------------------------------------------------------------

std::vector<ItemListRow> listRows() {
  static const std::string words[] = {utf8ToGbk("韩版"),     utf8ToGbk("修身"), utf8ToGbk("连衣裙"),
                                      utf8ToGbk("2013新款"), utf8ToGbk("包邮"), utf8ToGbk("纯棉")};
  std::vector<ItemListRow> rows;
  rows.reserve(kListRows);
  for (std::size_t i = 0; i < kListRows; ++i) {
    const std::string id = std::to_string(610000000000ULL + i);
    std::string name;
    for (std::size_t w = 0; w < 4; ++w)
      name += words[(i + w * 7 + i / 13) % std::size(words)] + " ";
    name += std::to_string(i);
    rows.push_back({name, std::to_string(19 + i % 500) + "." + std::to_string(10 + i % 90),
                    "http://item.taobao.com/item.htm?id=" + id, id});
  }
  return rows;
}

void benchListFile(int rounds) {
  const std::vector<ItemListRow> rows = listRows();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tessaly-collect-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "list.txt";
  std::vector<double> exports;
  std::vector<double> imports;
  std::vector<double> exportCpu;
  std::vector<double> importCpu;
  for (int round = 0; round < rounds; ++round) {
    double cpuStart = threadCpuSeconds();
    auto start = SteadyClock::now();
    const Result<void> written = exportListFile(file, rows);
    exports.push_back(secondsSince(start));
    exportCpu.push_back(threadCpuSeconds() - cpuStart);
    if (!written.ok()) {
      fail("export: " + gbkToUtf8(written.failure().detail));
      break;
    }
    cpuStart = threadCpuSeconds();
    start = SteadyClock::now();
    const Result<ListFileRows> read = importListFile(file);
    imports.push_back(secondsSince(start));
    importCpu.push_back(threadCpuSeconds() - cpuStart);
    if (!read.ok() || read->rows != rows) {
      fail("import did not give back the exported rows");
      break;
    }
  }
  std::printf("  list file: %zu rows, %ju bytes\n", rows.size(),
              static_cast<std::uintmax_t>(
                  std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0));
  std::filesystem::remove_all(dir);
  if (exports.empty() || imports.empty()) return;
  printRatio("list file export, 100,000 rows", kListBudgetSeconds, median(exports),
             median(exportCpu));
  printRatio("list file import, 100,000 rows", kListBudgetSeconds, median(imports),
             median(importCpu));
}

}  // namespace
}  // namespace tessaly

int main(int argc, char** argv) {
  const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
  tessaly::benchReaders(rounds);
  tessaly::benchParse(rounds);
  tessaly::benchListFile(rounds);
  return tessaly::g_failed ? 1 : 0;
}
