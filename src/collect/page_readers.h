#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "collect/collect_front_end.h"
#include "collect/collect_mode.h"
#include "collect/intake_state.h"
#include "collect/page_fetch.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"

namespace tessaly {

// The address of result page `page` for the mode and the intake's findings;
// nothing for a mode or list kind that reads no page.
std::optional<std::string> resultPageAddress(CollectMode mode, const IntakeAddress& address,
                                             int page);

// Everything the readers write to and read from besides the intake state.
struct PageReaderSinks {
  ItemList& list;
  OperationLog& log;
  CollectFrontEnd& frontEnd;
};

// The five page readers of an intake. Each takes page numbers from the shared
// cursor until none is left, fetches and parses each page, and appends rows
// and log lines. Reading is bounded: at most kMaxPages pages are read, as the
// marketplace serves no more for one search, and reading stops once
// kStalePageLimit pages in a row added no item id that this start had not
// seen (a shop that claims more pages than it has serves its last page again,
// or empty pages). Both are said in the log. Pages are judged in page order,
// whatever order their answers arrive in, and no reader takes a page more than
// kStalePageLimit past the pages judged so far: where reading stops, and how
// many pages it fetched, do not depend on which answer came first. A new start
// resets the cursor while earlier readers may still run, as the marketplace
// pages are read again then. The destructor stops every reader (an in-flight
// fetch is abandoned) and joins it; a stopped reader writes nothing more.
class PageReaders {
 public:
  static constexpr int kReaderCount = 5;
  static constexpr int kMaxPages = 1000;
  static constexpr int kStalePageLimit = 10;

  PageReaders(PageReaderSinks sinks, IntakeState& state, PageFetch fetch,
              std::string itemAddressPrefix);
  ~PageReaders();
  PageReaders(const PageReaders&) = delete;
  PageReaders& operator=(const PageReaders&) = delete;

  // Sets the page total and the cursor, then starts readers 1 to 5; returns
  // at once. The readers build page addresses for `mode` until they end,
  // whatever mode the window switches to meanwhile.
  void start(int pageCount, CollectMode mode);

  // Blocks until no reader runs.
  void waitUntilIdle();
  bool idle() const;
  CollectProgress progress() const;

 private:
  void read(const std::stop_token& stop, int reader, CollectMode mode);
  void readerEnded();
  // The next page number once it lies within kStalePageLimit of the pages
  // judged; nothing when none is left, reading is exhausted or stopped.
  std::optional<int> takePageNearJudged(const std::stop_token& stop);
  // Notes the ids of page `page` and judges every page now complete in page
  // order; true when one of them is the page after which reading stops.
  bool pageEndsReading(int page, const std::vector<ItemListRow>& rows);

  PageReaderSinks m_sinks;
  IntakeState& m_state;
  PageFetch m_fetch;
  std::string m_itemAddressPrefix;

  std::atomic<int> m_pagesRead{0};
  std::mutex m_seenMutex;
  std::condition_variable_any m_pageJudged;
  std::unordered_set<std::string> m_seenIds;                       // of this start
  std::map<int, std::vector<std::string>> m_idsAwaitingJudgement;  // by page
  int m_pagesJudged = 0;  // pages 1 to this one have been judged
  int m_pagesWithoutNewItems = 0;
  std::atomic<bool> m_exhausted{false};
  mutable std::mutex m_mutex;
  std::condition_variable m_idle;
  int m_running = 0;
  std::vector<std::jthread> m_threads;
  std::vector<std::thread::id> m_ended;
};

}  // namespace tessaly
