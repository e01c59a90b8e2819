// Desktop program timings against a sandbox in a process of its own, each
// printed beside its bound:
//
//   startup  the program's start-up sequence (splash, credential sets from
//            the sandbox's maker host, main window) in a fresh process, five
//            times: from spawning the process until its main window is
//            exposed, against 1.5 s.
//   stall    a 500-item copy run started with "开始" in the main window, the
//            process bound to the first processor as the program binds it:
//            the longest gap between ticks of a 5 ms timer on the window's
//            thread while the run lasts, against 100 ms.
//   collect  the same gaps while "添加到列表" lists a shop of 5,000 items.
//
// Usage: window_bench [startup|stall|collect]... [--items N] [--shop-items N]
// [--latency MS] (all three when none is named; --latency delays every
// sandbox answer). The offscreen platform is used unless QT_QPA_PLATFORM
// names another.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/completion_window.h"
#include "app/main_window.h"
#include "app/sandbox_process.h"
#include "app/startup.h"
#include "copy/bench_items.h"
#include "copy/bench_run.h"
#include "shared/process_resources.h"

extern char** environ;

namespace tessaly::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kStartupChild = "--startup-child";
constexpr int kStartupRuns = 5;
constexpr double kStartupBoundSeconds = 1.5;
constexpr int kTickMs = 5;
constexpr double kStallBoundMs = 100;

bool fail(const std::string& what) {
  std::fprintf(stderr, "window_bench: %s\n", what.c_str());
  return false;
}

// ---- startup ------------------------------------------------------------

// In the spawned process: the program's own start-up; prints "visible" once
// the main window is exposed.
int startupChild(int argc, char** argv, const char* home) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  Startup startup(home);
  QObject::connect(&startup, &Startup::finished, &app, [&](bool started) {
    const bool exposed = started && QTest::qWaitForWindowExposed(startup.mainWindow());
    std::puts(exposed ? "visible" : "failed");
    std::fflush(stdout);
    QApplication::exit(exposed ? 0 : 1);
  });
  startup.begin();
  return app.exec();
}

// Seconds from spawning a start-up process until it reports its window
// exposed; nullopt when it fails or takes over 30 s.
std::optional<double> timeStartup(const std::filesystem::path& home) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string homeText = home.string();
  char* args[] = {const_cast<char*>(self.c_str()), const_cast<char*>(kStartupChild),
                  const_cast<char*>(homeText.c_str()), nullptr};

  const auto begin = SteadyClock::now();
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string said;
  pollfd readable{out[0], POLLIN, 0};
  char buffer[64];
  while (spawned == 0 && said.find('\n') == std::string::npos && ::poll(&readable, 1, 30000) == 1) {
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  const double seconds = secondsBetween(begin, SteadyClock::now());
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  if (said != "visible\n") ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (said != "visible\n") return std::nullopt;
  return seconds;
}

bool startup(const std::filesystem::path& home) {
  std::vector<double> runs;
  for (int run = 0; run < kStartupRuns; ++run) {
    const std::optional<double> seconds = timeStartup(home);
    if (!seconds)
      return fail("start-up run " + std::to_string(run + 1) + " did not show its window");
    runs.push_back(*seconds);
  }
  std::printf("startup: %d runs, spawn until the main window is exposed:", kStartupRuns);
  for (const double seconds : runs) std::printf(" %.3f", seconds);
  std::sort(runs.begin(), runs.end());
  const double slowest = runs.back();
  std::printf(
      " s\n  median %.3f s, slowest %.3f s; bound %.1f s / slowest: ratio %.2f (target >= 1)\n",
      runs[runs.size() / 2], slowest, kStartupBoundSeconds, kStartupBoundSeconds / slowest);
  return true;
}

// ---- event-loop gaps ----------------------------------------------------

// The gaps between ticks of a 5 ms timer on the window's thread while some
// work goes on; a gap well over 5 ms is time the event loop could not run.
struct TickGaps {
  std::vector<double> sortedMs;  // shortest first
  double seconds = 0;            // from begin to end of the work
  bool ended = false;            // false when it took over ten minutes
};

// Runs the event loop from `begin()` until `ended()` holds, looking every
// 20 ticks (the look may walk the widget tree).
TickGaps measureGaps(const std::function<void()>& begin, const std::function<bool()>& ended) {
  TickGaps result;
  QEventLoop loop;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(kTickMs);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    result.sortedMs.push_back(static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.restart();
    if (result.sortedMs.size() % 20 == 0 && ended()) {
      result.ended = true;
      loop.quit();
    }
  });
  QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);
  sinceTick.start();
  ticker.start();
  const auto start = SteadyClock::now();
  begin();
  loop.exec();
  result.seconds = secondsBetween(start, SteadyClock::now());
  std::sort(result.sortedMs.begin(), result.sortedMs.end());
  return result;
}

void printGaps(const TickGaps& gaps) {
  const std::vector<double>& sorted = gaps.sortedMs;
  const double longest = sorted.back();
  const auto over =
      std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > kStallBoundMs; });
  std::printf(
      "  %zu ticks of %d ms; gaps: median %.1f ms, 99th percentile %.1f ms, longest %.1f ms,"
      " over %.0f ms: %td\n",
      sorted.size(), kTickMs, sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], longest,
      kStallBoundMs, over);
  std::printf("  bound %.0f ms / longest gap: ratio %.2f (target >= 1)\n", kStallBoundMs,
              kStallBoundMs / longest);
}

// The main window on the sandbox's home, exposed, with the process held to
// the first processor as the program holds it after start-up.
class BenchWindow {
 public:
  explicit BenchWindow(const std::filesystem::path& home) {
    const CopySetup setup = loadCopySetup(home);
    if (setup.credentials.empty()) {
      m_error = "no credential sets from the sandbox";
      return;
    }
    m_window = std::make_unique<MainWindow>(StartupData{home, setup.hosts, setup.credentials});
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) m_error = "the main window was not exposed";
    bindToFirstProcessor();
  }

  const std::string& error() const { return m_error; }
  MainWindow& window() { return *m_window; }

  template <typename Widget>
  Widget* control(const char* utf8Name) {
    auto* found = m_window->findChild<Widget*>(QString::fromUtf8(utf8Name));
    if (!found) m_error = std::string("no control ") + utf8Name;
    return found;
  }

 private:
  std::unique_ptr<MainWindow> m_window;
  std::string m_error;
};

// ---- stall --------------------------------------------------------------

// The completion window's "成功下载： N" count, -1 without one.
int succeededCount(const MainWindow& window) {
  const auto* completion = window.findChild<CompletionWindow*>();
  if (!completion || !completion->isVisible()) return -1;
  const QString prefix = QString::fromUtf8("成功下载： ");
  for (const QLabel* label : completion->findChildren<QLabel*>()) {
    if (label->text().startsWith(prefix)) return label->text().mid(prefix.size()).toInt();
  }
  return -1;
}

bool stall(const std::filesystem::path& home, int itemCount) {
  BenchWindow bench(home);
  if (!bench.error().empty()) return fail(bench.error());
  for (int index = 1; index <= itemCount; ++index) {
    const std::string id = benchItemId(index);
    bench.window().itemList().append({"Bench item " + id, "", "", id});
  }
  bench.window().showPage(2);
  auto* savePath = bench.control<QLineEdit>("编辑框3");
  auto* start = bench.control<QPushButton>("开始");
  if (!savePath || !start) return fail(bench.error());
  savePath->setText(QString::fromStdString((home / "bench.csv").string()));

  int succeeded = -1;
  const TickGaps gaps = measureGaps([&] { start->click(); },
                                    [&] {
                                      succeeded = succeededCount(bench.window());
                                      return succeeded >= 0;
                                    });
  if (!gaps.ended) return fail("the run did not end within 10 minutes");
  if (succeeded != itemCount) {
    return fail(std::to_string(succeeded) + " of " + std::to_string(itemCount) + " items copied");
  }
  std::printf("stall: %d items copied through the window in %.2f s\n", itemCount, gaps.seconds);
  printGaps(gaps);
  return true;
}

// ---- collect ------------------------------------------------------------

bool collect(const std::filesystem::path& home, const std::string& shopHost, int shopItems) {
  BenchWindow bench(home);
  if (!bench.error().empty()) return fail(bench.error());
  bench.window().showPage(4);
  auto* address = bench.control<QLineEdit>("编辑框1");
  auto* add = bench.control<QPushButton>("添加到列表");
  auto* count = bench.control<QLabel>("透明标签4");
  if (!address || !add || !count) return fail(bench.error());
  address->setText(QString::fromStdString("http://" + shopHost + "/index.htm"));

  const QString wanted = QString::number(shopItems);
  const TickGaps gaps =
      measureGaps([&] { add->click(); },
                  [&] {
                    return count->text() == wanted && add->isEnabled() &&
                           bench.window().itemList().size() == static_cast<std::size_t>(shopItems);
                  });
  if (!gaps.ended) {
    return fail("collection did not end within 10 minutes (count " + count->text().toStdString() +
                ")");
  }
  std::printf("collect: a shop of %d items listed through the window in %.2f s\n", shopItems,
              gaps.seconds);
  printGaps(gaps);
  return true;
}

struct Arguments {
  bool startup = false;
  bool stall = false;
  bool collect = false;
  int items = 500;
  int shopItems = 5000;
  int latencyMs = 0;
};

std::optional<Arguments> parse(int argc, char** argv) {
  Arguments parsed;
  for (int k = 1; k < argc; ++k) {
    const std::string word = argv[k];
    if (word == "startup") {
      parsed.startup = true;
    } else if (word == "stall") {
      parsed.stall = true;
    } else if (word == "collect") {
      parsed.collect = true;
    } else if (word == "--items" && k + 1 < argc) {
      parsed.items = std::atoi(argv[++k]);
    } else if (word == "--shop-items" && k + 1 < argc) {
      parsed.shopItems = std::atoi(argv[++k]);
    } else if (word == "--latency" && k + 1 < argc) {
      parsed.latencyMs = std::atoi(argv[++k]);
    } else {
      return std::nullopt;
    }
  }
  if (!parsed.startup && !parsed.stall && !parsed.collect) {
    parsed.startup = parsed.stall = parsed.collect = true;
  }
  if (parsed.items < 1 || parsed.shopItems < 1 || parsed.latencyMs < 0) return std::nullopt;
  return parsed;
}

int run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kStartupChild) == 0)
    return startupChild(argc, argv, argv[2]);
  const std::optional<Arguments> arguments = parse(argc, argv);
  if (!arguments) {
    std::fprintf(stderr,
                 "usage: window_bench [startup|stall|collect]... [--items N] "
                 "[--shop-items N] [--latency MS]\n");
    return 1;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Forked before this process starts any thread.
  SandboxProcess sandbox(scratchFolder("window"),
                         {arguments->items, arguments->latencyMs, arguments->shopItems});
  if (!sandbox.ready()) return fail(sandbox.error()), 1;
  bool ok = true;
  // Start-up runs in processes of their own, spawned before this one starts
  // Qt and binds itself to one processor.
  if (arguments->startup) ok = startup(sandbox.home()) && ok;
  if (!arguments->stall && !arguments->collect) return ok ? 0 : 1;
  QApplication app(argc, argv);
  if (arguments->stall) ok = stall(sandbox.home(), arguments->items) && ok;
  if (arguments->collect)
    ok = collect(sandbox.home(), sandbox.hostName("shop6"), arguments->shopItems) && ok;
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace tessaly::bench

int main(int argc, char** argv) { return tessaly::bench::run(argc, argv); }
