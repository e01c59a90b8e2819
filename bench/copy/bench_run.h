#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "api/credential_list.h"
#include "copy/copy_front_end.h"
#include "copy/copy_options.h"
#include "copy/copy_run.h"
#include "copy/item_pipeline.h"
#include "settings/host_config.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"

namespace tessaly::bench {

// A front end that only keeps the completion totals.
class QuietFrontEnd : public CopyFrontEnd {
 public:
  void showMessage(const std::string& title, const std::string& text) override;
  void showCompletion(const CompletionTotals& totals) override;
  void runStateChanged(RunState) override {}
  void showProgress(const CopyProgress&) override {}

  CompletionTotals completion() const;

 private:
  mutable std::mutex m_mutex;
  CompletionTotals m_completion;
};

// What a copy run needs from the sandbox's home folder: hosts and
// credential sets, read the way the program reads them.
struct CopySetup {
  HostConfig hosts;
  CredentialList credentials;
};
// Empty credentials when the maker's server cannot be reached.
CopySetup loadCopySetup(const std::filesystem::path& home);

// Everything one copy run uses, with descriptions pictures on and the
// package under `folder`.
class BenchCopy {
 public:
  BenchCopy(const CopySetup& setup, const std::filesystem::path& folder, int itemCount);

  std::shared_ptr<ItemPipeline> pipeline() const;
  std::filesystem::path savePath() const { return options.savePath(); }

  ItemList list;
  OperationLog log;
  QuietFrontEnd frontEnd;
  MemoryCopyOptions options;
  CopyRun run;

 private:
  const CopySetup& m_setup;
};

double secondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to);

// A fresh folder under the system's temporary folder.
std::filesystem::path scratchFolder(const std::string& name);

}  // namespace tessaly::bench
