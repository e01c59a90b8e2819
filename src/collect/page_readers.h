#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "collect/collect_front_end.h"
#include "collect/collect_mode.h"
#include "collect/intake_state.h"
#include "collect/page_fetch.h"
#include "collect/page_read.h"

namespace tessaly {

// The address of result page `page` for the mode and the intake's findings;
// nothing for a mode or list kind that reads no page.
std::optional<std::string> resultPageAddress(CollectMode mode, const IntakeAddress& address,
                                             int page);

// The pause before a failed page is tried again.
inline constexpr std::chrono::milliseconds kPageRetryPause{1000};

// The page reads of every intake of one owner. Each start begins a read of
// its own (see PageRead) beside those still running; a read that has ended
// is let go at the next start. The destructor stops every read and joins its
// readers.
class PageReaders {
 public:
  static constexpr int kReaderCount = PageRead::kReaderCount;

  PageReaders(PageReaderSinks sinks, PageFetch fetch, std::string itemAddressPrefix,
              std::chrono::milliseconds retryPause = kPageRetryPause);
  ~PageReaders();
  PageReaders(const PageReaders&) = delete;
  PageReaders& operator=(const PageReaders&) = delete;

  // Starts five readers over `pageCount` pages of `address` in `mode`;
  // returns at once.
  void start(int pageCount, CollectMode mode, IntakeAddress address);

  // Blocks until no read runs.
  void waitUntilIdle();
  bool idle() const;
  // The latest read's progress; nothing read yet before the first start.
  CollectProgress progress() const;

 private:
  std::vector<std::shared_ptr<PageRead>> reads() const;

  PageReaderSinks m_sinks;
  const PageReadSetup m_setup;
  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<PageRead>> m_reads;  // the latest last
};

}  // namespace tessaly
