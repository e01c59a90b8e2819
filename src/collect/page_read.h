#pragma once

#include <atomic>
#include <chrono>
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
#include "collect/result_page.h"
#include "shared/item_list.h"
#include "shared/operation_log.h"

namespace tessaly {

// Everything the readers write to.
struct PageReaderSinks {
  ItemList& list;
  OperationLog& log;
  CollectFrontEnd& frontEnd;
};

// What every read of one owner shares.
struct PageReadSetup {
  PageFetch fetch;
  std::string itemAddressPrefix;         // "http://" + item-page host + "/item.htm?id="
  std::chrono::milliseconds retryPause;  // before each further try of a failed page
};

// The result pages of one intake, read by five reader threads. The read owns
// its address, mode and page cursor from its start, so nothing a later
// intake does changes it. Each reader takes page numbers until none is left,
// fetches and parses each page and appends its rows to the list, leaving out
// ids the list already holds.
//
// A page that does not come (no answer, an error status, an empty body) or
// that is no result page of a known layout is tried again, kFetchAttempts
// times in all, after a pause; then it is given up, logged with its number
// and reason and named when the read ends. Reading is bounded: at most
// kMaxPages pages, as the marketplace serves no more for one search; it stops
// once kStalePageLimit pages in a row were read and brought no item id new to
// this read (a shop that claims more pages than it has serves its last page
// again), or once kFailedPageLimit pages in a row were given up. A page given
// up neither counts toward nor breaks a run of pages without new items. Pages are judged in page
// order, whatever order their answers arrive in, and no reader takes a page
// more than kStalePageLimit past the pages judged so far, so where reading
// stops does not depend on which answer came first. The reader that ends last
// logs how the read ended: whole, or with the pages missed. The destructor
// stops every reader (an in-flight fetch is abandoned) and joins it; a
// stopped reader writes nothing more.
class PageRead {
 public:
  static constexpr int kReaderCount = 5;
  static constexpr int kMaxPages = 1000;
  static constexpr int kStalePageLimit = 10;
  static constexpr int kFailedPageLimit = 30;
  static constexpr int kFetchAttempts = 3;

  // Starts the readers at once.
  PageRead(PageReaderSinks sinks, const PageReadSetup& setup, IntakeAddress address, int pageCount,
           CollectMode mode);
  PageRead(const PageRead&) = delete;
  PageRead& operator=(const PageRead&) = delete;
  ~PageRead();

  bool ended() const;
  void waitUntilEnded();
  void stop();
  CollectProgress progress() const;

 private:
  // A page's items, or why it was given up.
  struct PageOutcome {
    ResultPage page;
    std::string failure;
  };
  enum class ReadingEnds { no, noNewItems, pagesFailing };

  void read(const std::stop_token& stop, int reader);
  PageOutcome readPage(const std::stop_token& stop, ResultPageParser& parser, int page);
  // The next page number once it lies within kStalePageLimit of the pages
  // judged; nothing when none is left, reading is exhausted or stopped.
  std::optional<int> takePageNearJudged(const std::stop_token& stop);
  // Notes what page `page` gave (nothing: given up) and judges every page now
  // complete in page order; says when one of them ends reading.
  ReadingEnds judgePage(int page, std::optional<std::vector<std::string>> ids);
  void readerEnded(const std::stop_token& stop);
  void logEnd();

  PageReaderSinks m_sinks;
  const PageReadSetup& m_setup;
  const CollectMode m_mode;
  IntakeState m_state;

  std::atomic<int> m_pagesRead{0};
  std::atomic<std::size_t> m_repeatsLeftOut{0};
  mutable std::mutex m_judgeMutex;
  std::condition_variable_any m_pageJudged;
  std::unordered_set<std::string> m_seenIds;
  std::map<int, std::optional<std::vector<std::string>>> m_awaitingJudgement;  // by page
  std::vector<int> m_pagesMissed;                                              // ascending
  int m_pagesJudged = 0;  // pages 1 to this one have been judged
  int m_pagesWithoutNewItems = 0;
  int m_pagesFailedInRow = 0;
  std::atomic<bool> m_exhausted{false};

  mutable std::mutex m_runningMutex;
  std::condition_variable m_allEnded;
  int m_running = kReaderCount;
  std::vector<std::jthread> m_threads;  // last: joined before the rest goes
};

}  // namespace tessaly
