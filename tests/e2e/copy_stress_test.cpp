#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "api/credential_list.h"
#include "api/startup_loader.h"
#include "copy/copy_run.h"
#include "copy/item_pipeline.h"
#include "copy/package_layout.h"
#include "sandbox/catalogue.h"
#include "sandbox/sandbox_server.h"
#include "settings/host_config.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"
#include "support/logged_lines.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

class CountingFrontEnd : public CopyFrontEnd {
 public:
  void showMessage(const std::string&, const std::string&) override { ++messages; }
  void showCompletion(const CompletionTotals&) override { ++completions; }
  void runStateChanged(RunState) override {}
  void showProgress(const CopyProgress&) override {}

  std::atomic<int> messages{0};
  std::atomic<int> completions{0};
};

std::size_t packageRowCount(const std::filesystem::path& path, PackageFormat format) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string file = bytes.str();
  const std::string header = packageLayout(format).header;
  if (!file.starts_with(header)) return 0;
  std::size_t rows = 0;
  for (std::size_t at = file.find("\r\n", header.size()); at != std::string::npos;
       at = file.find("\r\n", at + 2)) {
    ++rows;
  }
  return rows;
}

// The real item pipeline against the in-process sandbox, with Pause,
// Continue, Stop and Start at random moments while workers are inside
// requests, picture writes and credential rotation. Whatever happened
// before, a stopped run leaves no package and writes no log line once its
// workers are gone, and the last run, left alone, copies every item. Built
// with ThreadSanitizer, this is the run's race check.
TEST(CopyStressTest, RealPipelineSurvivesRandomPauseStopAndStart) {
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.start()) << sandbox.errorText();
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     ("tessaly-copy-stress-" + std::to_string(sandbox.port()));
  std::filesystem::create_directories(home);
  ASSERT_TRUE(sandbox.writeHome(home));
  const StartupConfig startup = loadStartup(home);
  const HostConfig& hosts = startup.hosts;
  const CredentialList& credentials = startup.credentials;
  ASSERT_FALSE(credentials.empty());

  ItemList list;
  for (const int shop : {1, 3}) {
    for (const CatalogueItem* item : sandbox.catalogue().itemsOfShop(shop)) {
      list.append({item->title, item->price, "", item->numIid});
    }
  }
  const int itemCount = static_cast<int>(list.size());
  CopyOptionValues values;
  values.savePath = home / "stress.csv";
  values.downloadDescPictures = true;
  MemoryCopyOptions options(values);
  OperationLog log;
  const auto logged = testing_support::countLoggedLines(log);
  CountingFrontEnd frontEnd;
  const auto pipeline = [&] {
    return std::make_shared<ItemPipeline>(credentials, PipelineHosts{hosts.gateway, hosts.mall},
                                          options, systemClock(), networkAccess());
  };

  std::mt19937 random(7301);
  {
    CopyRun run(list, log, options, frontEnd);
    bool held = false;  // as the window's pause button, each click flips it
    for (int round = 0; round < 12; ++round) {
      std::filesystem::remove(values.savePath);
      const int completions = frontEnd.completions;
      sandbox.setLatencyMs(static_cast<int>(random() % 3));
      ASSERT_EQ(run.start(pipeline()), StartResult::started) << round;
      for (int action = 0; action < 3; ++action) {
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        if (random() % 2) {
          held ? run.resume() : run.pause();
          held = !held;
        }
      }
      run.stop();
      const bool finished = frontEnd.completions > completions;
      const std::size_t linesAtStop = logged->load();
      const auto stoppedAt = std::chrono::steady_clock::now();
      while (run.liveWorkerThreads() > 0 && std::chrono::steady_clock::now() - stoppedAt < 20s) {
        std::this_thread::sleep_for(2ms);
      }
      ASSERT_EQ(run.liveWorkerThreads(), 0) << round;
      EXPECT_EQ(logged->load(), linesAtStop) << round;
      EXPECT_EQ(std::filesystem::exists(values.savePath), finished) << round;
    }

    std::filesystem::remove(values.savePath);
    sandbox.setLatencyMs(0);
    ASSERT_EQ(run.start(pipeline()), StartResult::started);
    ASSERT_TRUE(run.waitUntilIdle(300s));
    // Every item is read; those with an empty or missing picture count as
    // failed but keep their rows.
    const CompletionTotals totals = run.lastTotals();
    EXPECT_EQ(totals.successCount + totals.failureCount, itemCount);
    EXPECT_GT(totals.successCount, itemCount / 2);
    EXPECT_EQ(packageRowCount(values.savePath, PackageFormat::assistant5),
              static_cast<std::size_t>(itemCount));
  }
  EXPECT_EQ(frontEnd.messages, 0);
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace tessaly
