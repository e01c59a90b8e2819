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
//
// Usage: window_bench [startup|stall]... [--items N] [--latency MS]
// (both when none is named; --latency delays every sandbox answer). The
// offscreen platform is used unless QT_QPA_PLATFORM names another.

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
#include <optional>
#include <string>
#include <vector>

#include "app/completion_window.h"
#include "app/main_window.h"
#include "app/platform.h"
#include "app/sandbox_process.h"
#include "app/startup.h"
#include "copy/bench_items.h"
#include "copy/bench_run.h"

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
    if (!seconds) return fail("start-up run " + std::to_string(run + 1) + " did not show its window");
    runs.push_back(*seconds);
  }
  std::printf("startup: %d runs, spawn until the main window is exposed:", kStartupRuns);
  for (const double seconds : runs) std::printf(" %.3f", seconds);
  std::sort(runs.begin(), runs.end());
  const double slowest = runs.back();
  std::printf(" s\n  median %.3f s, slowest %.3f s; bound %.1f s / slowest: ratio %.2f (target >= 1)\n",
              runs[runs.size() / 2], slowest, kStartupBoundSeconds, kStartupBoundSeconds / slowest);
  return true;
}

// ---- stall --------------------------------------------------------------

// Ticks every 5 ms on the window's thread and keeps the gaps between ticks;
// a gap well over 5 ms is time the event loop could not run.
class TickGaps {
 public:
  explicit TickGaps(std::function<void()> onTick) : m_onTick(std::move(onTick)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      m_gapsMs.push_back(static_cast<double>(m_clock.nsecsElapsed()) / 1e6);
      m_clock.restart();
      m_onTick();
    });
    m_clock.start();
    m_timer.start();
  }

  // Gaps in milliseconds, shortest first.
  std::vector<double> sortedGaps() const {
    std::vector<double> gaps = m_gapsMs;
    std::sort(gaps.begin(), gaps.end());
    return gaps;
  }

 private:
  std::function<void()> m_onTick;
  QTimer m_timer;
  QElapsedTimer m_clock;
  std::vector<double> m_gapsMs;
};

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

bool stall(int argc, char** argv, const std::filesystem::path& home, int itemCount) {
  QApplication app(argc, argv);
  const CopySetup setup = loadCopySetup(home);
  if (setup.credentials.empty()) return fail("no credential sets from the sandbox");
  MainWindow window(StartupData{home, setup.hosts, setup.credentials});
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return fail("the main window was not exposed");
  bindToFirstProcessor();
  for (int index = 1; index <= itemCount; ++index) {
    const std::string id = benchItemId(index);
    window.itemList().append({"Bench item " + id, "", "", id});
  }
  window.showPage(2);
  auto* savePath = window.findChild<QLineEdit*>(QString::fromUtf8("编辑框3"));
  auto* start = window.findChild<QPushButton*>(QString::fromUtf8("开始"));
  if (!savePath || !start) return fail("the copy page's controls are missing");
  savePath->setText(QString::fromStdString((home / "bench.csv").string()));

  QEventLoop loop;
  int succeeded = -1;
  int ticks = 0;
  TickGaps gaps([&] {
    if (++ticks % 20 != 0) return;  // looking for the completion window costs a widget walk
    succeeded = succeededCount(window);
    if (succeeded >= 0) loop.quit();
  });
  QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);
  const auto begin = SteadyClock::now();
  start->click();
  loop.exec();
  const double seconds = secondsBetween(begin, SteadyClock::now());
  if (succeeded < 0) return fail("the run did not end within 10 minutes");
  if (succeeded != itemCount) {
    return fail(std::to_string(succeeded) + " of " + std::to_string(itemCount) + " items copied");
  }

  const std::vector<double> sorted = gaps.sortedGaps();
  const double longest = sorted.back();
  const auto over = std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > kStallBoundMs; });
  std::printf("stall: %d items copied through the window in %.2f s, %zu ticks of %d ms\n",
              itemCount, seconds, sorted.size(), kTickMs);
  std::printf("  gaps: median %.1f ms, 99th percentile %.1f ms, longest %.1f ms, over %.0f ms: %td\n",
              sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], longest, kStallBoundMs,
              over);
  std::printf("  bound %.0f ms / longest gap: ratio %.2f (target >= 1)\n", kStallBoundMs,
              kStallBoundMs / longest);
  return true;
}

struct Arguments {
  bool startup = false;
  bool stall = false;
  int items = 500;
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
    } else if ((word == "--items" || word == "--latency") && k + 1 < argc) {
      (word == "--items" ? parsed.items : parsed.latencyMs) = std::atoi(argv[++k]);
    } else {
      return std::nullopt;
    }
  }
  if (!parsed.startup && !parsed.stall) parsed.startup = parsed.stall = true;
  if (parsed.items < 1 || parsed.latencyMs < 0) return std::nullopt;
  return parsed;
}

int run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kStartupChild) == 0) return startupChild(argc, argv, argv[2]);
  const std::optional<Arguments> arguments = parse(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "usage: window_bench [startup|stall]... [--items N] [--latency MS]\n");
    return 1;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Forked before this process starts any thread.
  SandboxProcess sandbox(scratchFolder("window"), arguments->items, arguments->latencyMs);
  if (!sandbox.ready()) return fail(sandbox.error()), 1;
  bool ok = true;
  if (arguments->startup) ok = startup(sandbox.home()) && ok;
  if (arguments->stall) ok = stall(argc, argv, sandbox.home(), arguments->items) && ok;
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace tessaly::bench

int main(int argc, char** argv) { return tessaly::bench::run(argc, argv); }
