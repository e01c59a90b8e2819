/*
 * Builds what a copy benchmark needs to drive one CopyRun: a front end that only keeps completion
 * totals, the hosts and credentials read from a home folder, and BenchCopy, which holds the list,
 * log, options and run together. BenchCopy keeps the CopySetup by reference, so the setup must
 * outlive it and every pipeline it makes.
 */
#include "copy/bench_run.h"

#include <unistd.h>

#include <cstdio>

#include "api/startup_loader.h"
#include "copy/bench_items.h"
#include "text/code_page.h"

namespace tessaly::bench {
namespace {

CopyOptionValues benchValues(const std::filesystem::path& folder) {
  CopyOptionValues values;
  values.savePath = folder / "bench.csv";
  values.downloadDescPictures = true;
  return values;
}

}  // namespace

// Messages are only printed to stderr, converted from GBK to UTF-8.
void QuietFrontEnd::showMessage(const std::string&, const std::string& text) {
  std::fprintf(stderr, "message: %s\n", gbkToUtf8(text).c_str());
}

void QuietFrontEnd::showCompletion(const CompletionTotals& totals) {
  // The same mutex guards completion(), so totals are never read half-written.
  std::lock_guard lock(m_mutex);
  m_completion = totals;
}

CompletionTotals QuietFrontEnd::completion() const {
  std::lock_guard lock(m_mutex);
  return m_completion;
}

CopySetup loadCopySetup(const std::filesystem::path& home) {
  CopySetup setup;
  StartupConfig startup = loadStartup(home);
  setup.hosts = startup.hosts;
  setup.credentials = std::move(startup.credentials);
  return setup;
}

// Members initialize in declaration order (list, log, frontEnd, options, run), so run receives
// objects that are already built.
BenchCopy::BenchCopy(const CopySetup& setup, const std::filesystem::path& folder, int itemCount)
    : options(benchValues(folder)), run(list, log, options, frontEnd), m_setup(setup) {
  // The save folder is there before a run, as the window and the command
  // line see to.
  std::filesystem::create_directories(folder);
  for (int index = 1; index <= itemCount; ++index) {
    const std::string id = benchItemId(index);
    // Ids are 1-based to match benchItemId.
    list.append({"Bench item " + id, "", "", id});
  }
}

std::shared_ptr<ItemPipeline> BenchCopy::pipeline() const {
  return std::make_shared<ItemPipeline>(m_setup.credentials,
                                        PipelineHosts{m_setup.hosts.gateway, m_setup.hosts.mall},
                                        options, systemClock(), networkAccess());
}

double secondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::filesystem::path scratchFolder(const std::string& name) {
  static int counter = 0;
  // The process id and counter keep folders apart, e.g. the second "stop" call in process 4242
  // gives tessaly-copy-bench-4242-stop-2.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tessaly-copy-bench-" + std::to_string(::getpid()) +
                                                "-" + name + "-" + std::to_string(++counter));
  // Clears any leftover contents so the folder starts empty.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace tessaly::bench
