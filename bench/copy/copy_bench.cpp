// Copy engine benchmarks against the in-process sandbox, each printed as a
// measured figure beside its bound and their ratio:
//
//   throughput  200 items of 1 API call, 5 main, 2 property and 3 description
//               pictures at 20 and at 100 ms per answer: items per second
//               against what five workers reach at two round trips an item
//               (the API answer, then every picture at once), and against
//               the eleven round trips of fetching one after the other.
//   large-pictures
//               100 such items with 1 MB pictures at 20 ms per answer, in a
//               child process: items per second and peak resident memory.
//   memory      peak resident memory of a 5,000-item and a 1,000-item run
//               (20 KB descriptions, no latency), each in a child process of
//               its own so the two peaks are not shared.
//   stop        Stop with requests in flight: time until every worker has
//               ended, against one second.
//   self-check  a 5,000-item run at 0 ms per answer (all CPU, the worst case)
//               and at 20 ms, each followed by the checks it made of its own
//               package done again on that package: each row as it was
//               added, and the whole file with its pictures; their time
//               against the run's, target at most 2 %.
//   journal     200 items at 20 ms per answer with the run's journal and
//               without one, alternately three times each: the journaled
//               run's items per second against the other's, target a loss
//               of at most 5 %, beside the two-round-trip bound.
//
// Usage: copy_bench [throughput|large-pictures|memory|stop|self-check|journal]...
// (all when none given).

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "copy/bench_items.h"
#include "copy/bench_run.h"
#include "copy/package_check.h"
#include "copy/package_check_reader.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "copy/save_path.h"
#include "sandbox/sandbox_server.h"

namespace tessaly::bench {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kWorkers = CopyRun::kWorkerCount;

// The sandbox serving `itemCount` benchmark items, with every app key's call
// quota lifted (the quotas would measure credential rotation, not the run),
// and the home folder the copy run reads its hosts and credentials from.
class BenchSandbox {
 public:
  BenchSandbox(const std::filesystem::path& folder, int itemCount, const BenchItemShape& shape)
      : m_folder(folder), m_server(SandboxOptions{0, 0, folder / "items"}) {
    if (!writeBenchItems(folder / "items", itemCount, shape)) {
      m_error = "cannot write the items under " + folder.string();
      return;
    }
    if (!m_server.start()) {
      m_error = m_server.errorText();
      return;
    }
    for (const SandboxCredential& set : m_server.credentials()) m_server.setQuota(set.appKey, 0);
    if (!m_server.writeHome(home())) {
      m_error = "cannot write the sandbox home";
      return;
    }
    m_setup = loadCopySetup(home());
    if (m_setup.credentials.empty()) m_error = "no credential sets from the sandbox";
  }

  bool ready() const { return m_error.empty(); }
  const std::string& error() const { return m_error; }
  SandboxServer& server() { return m_server; }
  std::filesystem::path home() const { return m_folder / "home"; }
  // Hosts and credential sets as a copy run in this process reads them.
  const CopySetup& setup() const { return m_setup; }

  std::size_t requestsTo(const std::string& hostName) const {
    const std::string host = m_server.hostName(hostName);
    std::size_t count = 0;
    for (const RecordedRequest& request : m_server.requests()) count += request.host == host;
    return count;
  }

 private:
  std::filesystem::path m_folder;
  SandboxServer m_server;
  CopySetup m_setup;
  std::string m_error;
};

bool fail(const std::string& what) {
  std::fprintf(stderr, "copy_bench: %s\n", what.c_str());
  return false;
}

// Runs the whole list and says whether every item was copied and the
// package written.
bool runToEnd(BenchCopy& copy, int itemCount) {
  if (copy.run.start(copy.pipeline()) != StartResult::started) return fail("the run did not start");
  if (!copy.run.waitUntilIdle(30min)) return fail("the run did not end within 30 minutes");
  const CompletionTotals totals = copy.frontEnd.completion();
  if (totals.successCount != itemCount || !totals.packageWritten) {
    const auto lines = copy.log.lines();
    return fail("run incomplete: " + std::to_string(totals.successCount) + " of " +
                std::to_string(itemCount) + " items, package " +
                (totals.packageWritten ? "written" : "not written"));
  }
  return true;
}

// Round trips an item takes when its pictures go out together: the API
// answer, then every picture at once (the bench's description picture
// addresses need no separate type check).
constexpr int kRoundTripsPerItem = 2;
// Requests of an item fetched one after the other, as before the pictures
// went out together: 1 API call, 5 main, 2 property, 3 description pictures.
constexpr int kRequestsPerItem = 1 + 5 + 2 + 3;

// Items per second that five workers reach when each item costs `trips`
// answers of `latencyMs` one after the other.
double boundOf(int trips, int latencyMs) { return kWorkers / (trips * latencyMs / 1000.0); }

void printBounds(double rate, int latencyMs) {
  const double bound = boundOf(kRoundTripsPerItem, latencyMs);
  const double sequential = boundOf(kRequestsPerItem, latencyMs);
  std::printf(
      "  items/s %.2f vs two-round-trip bound %.2f (%d / (%d x %d ms)): ratio %.3f (target >= "
      "0.80)\n",
      rate, bound, kWorkers, kRoundTripsPerItem, latencyMs, rate / bound);
  std::printf("  items/s %.2f vs sequential bound %.2f (%d / (%d x %d ms)): ratio %.3f\n", rate,
              sequential, kWorkers, kRequestsPerItem, latencyMs, rate / sequential);
}

bool throughputAt(int latencyMs) {
  constexpr int kItems = 200;
  const std::filesystem::path folder = scratchFolder("throughput");
  BenchSandbox sandbox(folder, kItems, BenchItemShape{});
  if (!sandbox.ready()) return fail(sandbox.error());
  const CopySetup& setup = sandbox.setup();

  sandbox.server().setLatencyMs(latencyMs);
  sandbox.server().clearRequests();
  BenchCopy copy(setup, folder / "run", kItems);
  const auto begin = SteadyClock::now();
  const bool complete = runToEnd(copy, kItems);
  const double seconds = secondsBetween(begin, SteadyClock::now());
  std::filesystem::remove_all(folder);
  if (!complete) return false;

  // Requests per item by kind: API calls, then main, property and
  // description pictures (/extra/m*, /extra/p*, /extra/d*).
  const std::vector<RecordedRequest> made = sandbox.server().requests();
  const std::string gateway = sandbox.server().hostName("gw");
  std::array<double, 4> kinds{};
  for (const RecordedRequest& request : made) {
    const std::string_view path = request.path;
    if (request.host == gateway) kinds[0] += 1.0 / kItems;
    if (path.starts_with("/extra/m")) kinds[1] += 1.0 / kItems;
    if (path.starts_with("/extra/p")) kinds[2] += 1.0 / kItems;
    if (path.starts_with("/extra/d")) kinds[3] += 1.0 / kItems;
  }
  std::printf("throughput: %d items at %d ms per answer in %.2f s\n", kItems, latencyMs, seconds);
  std::printf(
      "  requests per item: %.2f made (%.2f API, %.2f main, %.2f property, %.2f description"
      " picture requests); %d named (1 API call, 5 + 2 + 3 pictures)\n",
      static_cast<double>(made.size()) / kItems, kinds[0], kinds[1], kinds[2], kinds[3],
      kRequestsPerItem);
  printBounds(kItems / seconds, latencyMs);
  return true;
}

bool throughput() { return throughputAt(20) && throughputAt(100); }

// ---- memory -------------------------------------------------------------

long statusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t keyLength = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':') {
      return std::atol(line.c_str() + keyLength + 1);
    }
  }
  return -1;
}

// Heap bytes the log's lines hold: each line's buffer as malloc hands it
// out (16-byte steps, 8 bytes of its own) plus the string in the vector.
std::size_t logHeapEstimate(const std::vector<std::string>& lines) {
  std::size_t bytes = 0;
  for (const std::string& line : lines) {
    bytes += sizeof(std::string);
    if (line.capacity() > 15)
      bytes += std::max<std::size_t>(32, (line.capacity() + 1 + 8 + 15) / 16 * 16);
  }
  return bytes;
}

// In the child: one run of `itemCount` items; prints its figures as
// key=value pairs on one line. The peak is read before anything is copied
// out of the run for the figures.
int memoryChild(int itemCount, const std::filesystem::path& home,
                const std::filesystem::path& folder) {
  const CopySetup setup = loadCopySetup(home);
  if (setup.credentials.empty()) return fail("no credential sets from the sandbox"), 1;
  BenchCopy copy(setup, folder, itemCount);
  const long before = statusKilobytes("VmHWM");
  const auto begin = SteadyClock::now();
  if (!runToEnd(copy, itemCount)) return 1;
  const double runSeconds = secondsBetween(begin, SteadyClock::now());
  const long peak = statusKilobytes("VmHWM");
  const std::size_t heap = ::mallinfo2().uordblks;
  const std::vector<std::string> lines = copy.log.lines();
  std::printf("hwm_kb=%ld before_kb=%ld heap_kb=%zu log_lines=%zu log_kb=%zu run_s=%f\n", peak,
              before, heap / 1024, lines.size(), logHeapEstimate(lines) / 1024, runSeconds);
  return 0;
}

struct ChildFigures {
  long hwmKb = -1, beforeKb = -1;
  unsigned long heapKb = 0, logLines = 0, logKb = 0;
  double seconds = 0;     // the child's whole life
  double runSeconds = 0;  // its copy run
};

std::string programPath() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
}

bool runMemoryChild(int itemCount, const std::filesystem::path& home,
                    const std::filesystem::path& folder, ChildFigures& figures) {
  const std::string command = "'" + programPath() + "' memory-child " + std::to_string(itemCount) +
                              " '" + home.string() + "' '" + folder.string() + "'";
  const auto begin = SteadyClock::now();
  FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return fail("cannot start " + command);
  std::array<char, 512> line{};
  const bool read = std::fgets(line.data(), static_cast<int>(line.size()), child) != nullptr;
  const int status = ::pclose(child);
  figures.seconds = secondsBetween(begin, SteadyClock::now());
  if (!read || status != 0) return fail("the " + std::to_string(itemCount) + "-item run failed");
  return std::sscanf(line.data(),
                     "hwm_kb=%ld before_kb=%ld heap_kb=%lu log_lines=%lu log_kb=%lu run_s=%lf",
                     &figures.hwmKb, &figures.beforeKb, &figures.heapKb, &figures.logLines,
                     &figures.logKb, &figures.runSeconds) == 6 ||
         fail("unexpected child output: " + std::string(line.data()));
}

bool memory() {
  constexpr int kSmall = 1000;
  constexpr int kLarge = 5000;
  constexpr double kTargetMb = 150;
  const std::filesystem::path folder = scratchFolder("memory");
  BenchItemShape shape;
  shape.descBytes = 20 * 1024;
  BenchSandbox sandbox(folder, kLarge, shape);
  if (!sandbox.ready()) return fail(sandbox.error());

  std::vector<std::pair<int, ChildFigures>> runs = {{kSmall, {}}, {kLarge, {}}};
  for (auto& [items, figures] : runs) {
    sandbox.server().clearRequests();
    const bool ok =
        runMemoryChild(items, sandbox.home(), folder / ("run-" + std::to_string(items)), figures);
    std::filesystem::remove_all(folder / ("run-" + std::to_string(items)));
    if (!ok) {
      std::filesystem::remove_all(folder);
      return false;
    }
  }
  std::filesystem::remove_all(folder);

  std::printf("memory: peak resident memory of one run (20 KB descriptions, 0 ms per answer)\n");
  for (const auto& [items, f] : runs) {
    std::printf(
        "  %5d items: %6.1f MB peak (%.1f MB before the run), %.1f s; heap in use at "
        "the end %.1f MB, of which the log's %lu lines about %.1f MB\n",
        items, f.hwmKb / 1024.0, f.beforeKb / 1024.0, f.seconds, f.heapKb / 1024.0, f.logLines,
        f.logKb / 1024.0);
  }
  const double small = runs[0].second.hwmKb / 1024.0;
  const double large = runs[1].second.hwmKb / 1024.0;
  std::printf(
      "  peak %d/%d items: ratio %.3f (flat = 1.00); %.1f MB vs target %.0f MB: "
      "ratio %.3f (target <= 1.00)\n",
      kLarge, kSmall, large / small, large, kTargetMb, large / kTargetMb);
  return true;
}

// ---- large pictures -------------------------------------------------------

// Items whose ten pictures are 1 MB each: the bodies stream into their files,
// so many in flight do not raise memory. The run is a child process of its
// own, so its peak is its own.
bool largePictures() {
  constexpr int kItems = 100;
  constexpr int kLatencyMs = 20;
  constexpr double kTargetMb = 150;
  const std::filesystem::path folder = scratchFolder("large-pictures");
  BenchItemShape shape;
  shape.pictureBytes = 1024 * 1024;
  BenchSandbox sandbox(folder, kItems, shape);
  if (!sandbox.ready()) return fail(sandbox.error());
  sandbox.server().setLatencyMs(kLatencyMs);
  ChildFigures figures;
  const bool ok = runMemoryChild(kItems, sandbox.home(), folder / "run", figures);
  std::filesystem::remove_all(folder);
  if (!ok) return false;

  const double peak = figures.hwmKb / 1024.0;
  std::printf("large pictures: %d items of ten 1 MB pictures at %d ms per answer in %.2f s\n",
              kItems, kLatencyMs, figures.runSeconds);
  // Bytes, not round trips, bound this run: ten 1 MB bodies an item.
  std::printf("  items/s %.2f, %.0f MB/s of pictures into their files\n",
              kItems / figures.runSeconds, kItems * 10 / figures.runSeconds);
  std::printf(
      "  peak resident memory %.1f MB (%.1f MB before the run) vs target %.0f MB: ratio %.3f "
      "(target <= 1.00)\n",
      peak, figures.beforeKb / 1024.0, kTargetMb, peak / kTargetMb);
  return true;
}

// ---- stop ---------------------------------------------------------------

bool stopInFlight() {
  constexpr int kItems = 20;
  constexpr int kLatencyMs = 1500;
  const std::filesystem::path folder = scratchFolder("stop");
  BenchSandbox sandbox(folder, kItems, BenchItemShape{});
  if (!sandbox.ready()) return fail(sandbox.error());
  const CopySetup& setup = sandbox.setup();
  sandbox.server().setLatencyMs(kLatencyMs);

  struct Phase {
    const char* name;
    const char* host;  // Stop once `inFlight` requests to it are out
    int inFlight;
  };
  // Each worker's first item has all its ten pictures out at once.
  const Phase phases[] = {{"API calls", "gw", kWorkers},
                          {"picture downloads", "img", kWorkers * (kRequestsPerItem - 1)}};
  std::printf("stop: Stop with requests in flight (answers take %d ms)\n", kLatencyMs);
  double worst = 0;
  for (int round = 0; round < 4; ++round) {
    const Phase& phase = phases[round % 2];
    sandbox.server().clearRequests();
    BenchCopy copy(setup, folder / ("run-" + std::to_string(round)), kItems);
    if (copy.run.start(copy.pipeline()) != StartResult::started) return fail("no start");
    const auto waitFrom = SteadyClock::now();
    while (sandbox.requestsTo(phase.host) < static_cast<std::size_t>(phase.inFlight)) {
      if (SteadyClock::now() - waitFrom > 30s) return fail("requests never went out");
      std::this_thread::sleep_for(1ms);
    }
    const auto begin = SteadyClock::now();
    copy.run.stop();
    const double stopReturned = secondsBetween(begin, SteadyClock::now());
    while (copy.run.liveWorkerThreads() > 0 && SteadyClock::now() - begin < 10s) {
      std::this_thread::sleep_for(200us);
    }
    const double allEnded = secondsBetween(begin, SteadyClock::now());
    const bool ended = copy.run.liveWorkerThreads() == 0;
    worst = std::max(worst, allEnded);
    std::printf(
        "  during %2d %-17s stop() returned in %6.1f ms; %s in %6.1f ms vs 1000 ms: "
        "ratio %.3f (target <= 1.00)\n",
        phase.inFlight, phase.name, stopReturned * 1000,
        ended ? "every worker ended" : "WORKERS LIVE", allEnded * 1000, allEnded);
    // Let the sandbox finish the abandoned answers before the next round.
    std::this_thread::sleep_for(std::chrono::milliseconds(kLatencyMs + 300));
    if (!ended) return fail("workers still live 10 s after Stop");
  }
  std::printf("  worst: %.1f ms vs 1000 ms: ratio %.3f\n", worst * 1000, worst);
  std::filesystem::remove_all(folder);
  return true;
}

// ---- self-check -----------------------------------------------------------

// The rows of a package file as they were added: each from its start to the
// next row's start.
std::vector<std::string> packageRowsOf(const std::string& text, const PackageLayout& layout) {
  std::vector<std::uint64_t> starts;
  PackageRecordReader reader(0, kLongestPackageRow, [&starts](const PackageRecord& record) {
    starts.push_back(record.offset);
  });
  reader.startAt(1, layout.header.size());
  reader.feed(std::string_view(text).substr(layout.header.size()));
  reader.finish();
  starts.push_back(text.size());
  std::vector<std::string> rows;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i)
    rows.push_back(text.substr(starts[i], starts[i + 1] - starts[i]));
  return rows;
}

bool selfCheckAt(int latencyMs) {
  constexpr int kItems = 5000;
  constexpr double kTargetRatio = 0.02;
  const std::filesystem::path folder = scratchFolder("self-check");
  BenchSandbox sandbox(folder, kItems, BenchItemShape{});
  if (!sandbox.ready()) return fail(sandbox.error());
  sandbox.server().setLatencyMs(latencyMs);
  BenchCopy copy(sandbox.setup(), folder / "run", kItems);
  const auto begin = SteadyClock::now();
  if (!runToEnd(copy, kItems)) {
    std::filesystem::remove_all(folder);
    return false;
  }
  const double runSeconds = secondsBetween(begin, SteadyClock::now());

  const std::filesystem::path package = copy.savePath();
  const PackageLayout& layout = packageLayout(copy.options.packageFormat());
  std::ifstream in(package, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> rows = packageRowsOf(text, layout);
  const std::filesystem::path pictures = packageFolder(package);

  std::size_t problems = 0;
  const auto rowsBegin = SteadyClock::now();
  const PackageRowCheck rowCheck(layout.format, pictures);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    problems += rowCheck.check(rows[i], static_cast<int>(i + 1)).size();
  }
  const double rowSeconds = secondsBetween(rowsBegin, SteadyClock::now());
  const auto fileBegin = SteadyClock::now();
  const PackageCheck whole =
      checkPackage(package, [&problems](const PackageProblem&) { ++problems; });
  const double fileSeconds = secondsBetween(fileBegin, SteadyClock::now());
  std::filesystem::remove_all(folder);
  if (problems > 0 || whole.rows != kItems) return fail("the package has problems");

  const double checkSeconds = rowSeconds + fileSeconds;
  std::printf("self-check: %d items (%d pictures), run %.2f s at %d ms per answer\n", kItems,
              whole.pictures, runSeconds, latencyMs);
  std::printf("  rows as added %.3f s, whole package with pictures %.3f s\n", rowSeconds,
              fileSeconds);
  std::printf("  check %.3f s vs run %.2f s: ratio %.4f (target <= %.2f)\n", checkSeconds,
              runSeconds, checkSeconds / runSeconds, kTargetRatio);
  return true;
}

bool selfCheck() { return selfCheckAt(0) && selfCheckAt(20); }

// ---- journal --------------------------------------------------------------

// Items per second of one run, journaled or not; 0 when it failed.
double journaledRate(BenchSandbox& sandbox, const std::filesystem::path& folder, int itemCount,
                     bool journaled) {
  BenchCopy copy(sandbox.setup(), folder, itemCount);
  if (!journaled) copy.run.setJournalOpener({});
  const auto begin = SteadyClock::now();
  if (!runToEnd(copy, itemCount)) return 0;
  return itemCount / secondsBetween(begin, SteadyClock::now());
}

bool journalCost() {
  constexpr int kItems = 200;
  constexpr int kLatencyMs = 20;
  constexpr int kRounds = 3;
  constexpr double kMostLoss = 0.05;
  const std::filesystem::path folder = scratchFolder("journal");
  BenchSandbox sandbox(folder, kItems, BenchItemShape{});
  if (!sandbox.ready()) return fail(sandbox.error());
  sandbox.server().setLatencyMs(kLatencyMs);
  // Alternating rounds share out whatever else the machine is doing.
  double with = 0;
  double without = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = std::to_string(round);
    const double plain = journaledRate(sandbox, folder / ("plain" + name), kItems, false);
    const double journaled = journaledRate(sandbox, folder / ("journal" + name), kItems, true);
    if (plain == 0 || journaled == 0) {
      std::filesystem::remove_all(folder);
      return false;
    }
    without += plain / kRounds;
    with += journaled / kRounds;
  }
  std::filesystem::remove_all(folder);
  std::printf("journal: %d items at %d ms per answer, %d runs each way\n", kItems, kLatencyMs,
              kRounds);
  std::printf("  items/s %.2f journaled vs %.2f without: ratio %.3f (target >= %.2f)\n", with,
              without, with / without, 1 - kMostLoss);
  const double bound = boundOf(kRoundTripsPerItem, kLatencyMs);
  std::printf("  two-round-trip bound %.2f: journaled ratio %.3f, without %.3f\n", bound,
              with / bound, without / bound);
  return true;
}

}  // namespace
}  // namespace tessaly::bench

int main(int argc, char** argv) {
  using namespace tessaly::bench;
  if (argc == 5 && std::strcmp(argv[1], "memory-child") == 0) {
    return memoryChild(std::atoi(argv[2]), argv[3], argv[4]);
  }
  std::vector<std::string> chosen(argv + 1, argv + argc);
  if (chosen.empty())
    chosen = {"throughput", "large-pictures", "memory", "stop", "self-check", "journal"};
  bool ok = true;
  for (const std::string& name : chosen) {
    if (name == "throughput") {
      ok = throughput() && ok;
    } else if (name == "memory") {
      ok = memory() && ok;
    } else if (name == "large-pictures") {
      ok = largePictures() && ok;
    } else if (name == "stop") {
      ok = stopInFlight() && ok;
    } else if (name == "self-check") {
      ok = selfCheck() && ok;
    } else if (name == "journal") {
      ok = journalCost() && ok;
    } else {
      std::fprintf(stderr,
                   "usage: copy_bench "
                   "[throughput|large-pictures|memory|stop|self-check|journal]...\n");
      return 2;
    }
    std::fflush(stdout);
  }
  return ok ? 0 : 1;
}
