/*
 * Runs the reader threads of one intake. Each reader takes a page number through
 * takePageNearJudged, fetches and parses it with retries in readPage, hands its ids to judgePage,
 * then appends its rows to the list. m_judgeMutex guards the page cursor and all judgement state,
 * with m_pageJudged waking held-back readers. m_runningMutex guards the count of live readers, so
 * that the last reader logs the end.
 */
#include "collect/page_read.h"

#include <algorithm>
#include <utility>

#include "collect/page_readers.h"
#include "shared/background_priority.h"
#include "text/code_page.h"
#include "text/marker_search.h"

namespace tessaly {

namespace {

// Joins page numbers with the GBK enumeration comma, e.g. {3, 7} gives "3、7"; no pages give an
// empty text.
std::string pageList(const std::vector<int>& pages) {
  std::string text;
  for (int page : pages) text += (text.empty() ? "" : utf8ToGbk("、")) + std::to_string(page);
  return text;
}

}  // namespace

// The page count is clamped before the state is built: 1500 pages become 1000, with one log line.
// Threads start in the body, after every member is initialised, since each uses this at once.
PageRead::PageRead(PageReaderSinks sinks, const PageReadSetup& setup, IntakeAddress address,
                   int pageCount, CollectMode mode)
    : m_sinks(sinks),
      m_setup(setup),
      m_mode(mode),
      m_state(std::move(address), std::min(pageCount, kMaxPages)) {
  if (pageCount > kMaxPages) {
    const std::string max = std::to_string(kMaxPages);
    m_sinks.log.append(utf8ToGbk("  页码数超过 " + max + " 页，只读取前 " + max + " 页！"));
  }
  for (int reader = 1; reader <= kReaderCount; ++reader) {
    m_threads.emplace_back([this, reader](std::stop_token stop) {
      runAtBackgroundPriority();
      read(stop, reader);
    });
  }
}

// Only asks the readers to stop; the jthreads join when m_threads is destroyed, which, being
// declared last, comes before any other member goes.
PageRead::~PageRead() { stop(); }

void PageRead::stop() {
  for (auto& thread : m_threads) thread.request_stop();
}

bool PageRead::ended() const {
  std::lock_guard lock(m_runningMutex);
  return m_running == 0;
}

void PageRead::waitUntilEnded() {
  std::unique_lock lock(m_runningMutex);
  m_allEnded.wait(lock, [this] { return m_running == 0; });
}

CollectProgress PageRead::progress() const {
  std::lock_guard lock(m_judgeMutex);
  return {m_pagesRead.load(), m_state.pageTotal(), m_sinks.list.size(), m_pagesMissed,
          m_repeatsLeftOut.load()};
}

std::optional<int> PageRead::takePageNearJudged(const std::stop_token& stop) {
  std::unique_lock lock(m_judgeMutex);
  // A page may be taken only while pages taken stay below those judged plus kStalePageLimit: with
  // 4 judged and a limit of 10, taking pauses once 14 have been taken.
  m_pageJudged.wait(lock, stop, [this] {
    return m_exhausted || m_state.lastPageTaken() ||
           m_state.pagesTaken() < m_pagesJudged + kStalePageLimit;
  });
  if (stop.stop_requested() || m_exhausted) return std::nullopt;
  return m_state.takePage();
}

PageRead::ReadingEnds PageRead::judgePage(int page, std::optional<std::vector<std::string>> ids) {
  std::lock_guard lock(m_judgeMutex);
  // Answers come in any order: if pages 2 and 3 are stored before page 1, page 1 lets the loop
  // judge 1, 2 and 3 in turn, leaving m_pagesJudged at 3.
  m_awaitingJudgement[page] = std::move(ids);
  ReadingEnds ends = ReadingEnds::no;
  for (auto next = m_awaitingJudgement.find(m_pagesJudged + 1); next != m_awaitingJudgement.end();
       next = m_awaitingJudgement.find(m_pagesJudged + 1)) {
    if (!next->second) {
      // A page given up says nothing about whether the shop has more items.
      if (!m_exhausted) m_pagesMissed.push_back(next->first);
      // Once reading is exhausted, later given-up pages are neither counted nor named, and only
      // the page that caused the end reports it.
      if (!m_exhausted && ++m_pagesFailedInRow >= kFailedPageLimit) {
        m_exhausted = true;
        ends = ReadingEnds::pagesFailing;
      }
    } else {
      m_pagesFailedInRow = 0;
      bool anyNew = false;
      for (std::string& id : *next->second)
        anyNew = m_seenIds.insert(std::move(id)).second || anyNew;
      m_pagesWithoutNewItems = anyNew ? 0 : m_pagesWithoutNewItems + 1;
      if (!m_exhausted && m_pagesWithoutNewItems >= kStalePageLimit) {
        m_exhausted = true;
        ends = ReadingEnds::noNewItems;
      }
    }
    m_awaitingJudgement.erase(next);
    ++m_pagesJudged;
  }
  m_pageJudged.notify_all();
  return ends;
}

PageRead::PageOutcome PageRead::readPage(const std::stop_token& stop, ResultPageParser& parser,
                                         int page) {
  const std::optional<std::string> address = resultPageAddress(m_mode, m_state.address(), page);
  // A page with no address fails at once, with no fetch and no retry.
  if (!address) return {{}, utf8ToGbk("没有页面地址")};
  PageOutcome outcome;
  for (int attempt = 1; attempt <= kFetchAttempts && !stop.stop_requested(); ++attempt) {
    if (attempt > 1) {
      // A private mutex and condition variable give a pause that a stop request cuts short; the
      // predicate never holds, so only the timeout or the stop ends the wait.
      std::mutex pauseMutex;
      std::unique_lock lock(pauseMutex);
      std::condition_variable_any pause;
      pause.wait_for(lock, stop, m_setup.retryPause, [] { return false; });
      if (stop.stop_requested()) break;
    }
    PageAnswer answer = m_setup.fetch(*address, stop);
    std::string text = pageText(answer.body);
    // Reset for each attempt, so the reason kept is the last attempt's.
    outcome = {};
    if (!answer.failure.empty()) {
      outcome.failure = std::move(answer.failure);
    } else if (text.empty()) {
      outcome.failure = utf8ToGbk("页面是空的");
    } else {
      outcome.page = parser.parse(text);
      // A page of no known layout is tried again like one that did not come.
      if (outcome.page.recognised) return outcome;
      outcome.failure = utf8ToGbk("不是认得的宝贝列表页");
    }
  }
  return outcome;
}

void PageRead::read(const std::stop_token& stop, int reader) {
  const std::string thread = utf8ToGbk("  线程：") + std::to_string(reader);
  const std::string total = std::to_string(m_state.pageTotal());
  ResultPageParser parser(m_setup.itemAddressPrefix);
  while (!stop.stop_requested() && !m_exhausted) {
    const std::optional<int> page = takePageNearJudged(stop);
    if (!page) break;
    PageOutcome outcome = readPage(stop, parser, *page);
    if (stop.stop_requested()) break;

    const std::string number = std::to_string(*page);
    m_sinks.log.append(thread + utf8ToGbk("  正在读取宝贝列表 第：  ") + number + " /" + total +
                       utf8ToGbk(" 页"));
    ReadingEnds ends = ReadingEnds::no;
    if (!outcome.failure.empty()) {
      ends = judgePage(*page, std::nullopt);
      m_sinks.log.append(thread + utf8ToGbk("  第 ") + number + utf8ToGbk(" 页没有读到：") +
                         outcome.failure);
    } else {
      std::vector<std::string> ids;
      for (const ItemListRow& row : outcome.page.rows) ids.push_back(row.id);
      // Ids are judged against this read's own seen ids before rows are appended; the list's
      // appendNew may still refuse ids it already holds, each refusal counted in m_repeatsLeftOut.
      ends = judgePage(*page, std::move(ids));
      for (ItemListRow& row : outcome.page.rows) {
        if (stop.stop_requested()) break;
        if (!m_sinks.list.appendNew(std::move(row))) ++m_repeatsLeftOut;
      }
      if (stop.stop_requested()) break;
      const std::size_t rowCount = m_sinks.list.size();
      m_sinks.log.append(thread + utf8ToGbk("  读取成功，成功提取了：  ") +
                         std::to_string(rowCount) + utf8ToGbk("  个宝贝"));
      m_sinks.frontEnd.setItemCount(rowCount);
    }
    ++m_pagesRead;
    m_sinks.frontEnd.showProgress(progress());
    const std::string limit =
        std::to_string(ends == ReadingEnds::noNewItems ? kStalePageLimit : kFailedPageLimit);
    if (ends == ReadingEnds::noNewItems)
      m_sinks.log.append(utf8ToGbk("  连续 ") + limit +
                         utf8ToGbk(" 页没有新的宝贝，不再读取后面的页！"));
    if (ends == ReadingEnds::pagesFailing)
      m_sinks.log.append(utf8ToGbk("  连续 ") + limit +
                         utf8ToGbk(" 页没有读到，不再读取后面的页！"));
  }
  readerEnded(stop);
}

void PageRead::readerEnded(const std::stop_token& stop) {
  std::unique_lock lock(m_runningMutex);
  // The last reader says how the read ended, before anyone sees it idle.
  if (m_running == 1 && !stop.stop_requested()) {
    // No other reader can reach this point now, so m_running stays 1 while unlocked; unlocking
    // keeps ended() and waitUntilEnded from blocking on logEnd's log and front-end calls.
    lock.unlock();
    logEnd();
    lock.lock();
  }
  if (--m_running == 0) m_allEnded.notify_all();
}

void PageRead::logEnd() {
  const CollectProgress finished = progress();
  const std::string count = std::to_string(finished.itemsFound);
  if (finished.repeatsLeftOut > 0) {
    m_sinks.log.append(utf8ToGbk("  ") + std::to_string(finished.repeatsLeftOut) +
                       utf8ToGbk(" 个宝贝已在列表中，没有重复加入"));
  }
  if (finished.pagesMissed.empty()) {
    m_sinks.log.append(utf8ToGbk("  宝贝下载完成 【共提取了：  ") + count +
                       utf8ToGbk("  个宝贝】"));
  } else {
    m_sinks.log.append(utf8ToGbk("  第 ") + pageList(finished.pagesMissed) +
                       utf8ToGbk(" 页没有读到，宝贝没有下载完整 【共提取了：  ") + count +
                       utf8ToGbk("  个宝贝】"));
  }
  m_sinks.frontEnd.showProgress(finished);
}

}  // namespace tessaly
