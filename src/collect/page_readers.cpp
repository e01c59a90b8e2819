#include "collect/page_readers.h"

#include <algorithm>
#include <utility>

#include "collect/result_page.h"
#include "shared/background_priority.h"
#include "text/code_page.h"
#include "text/marker_search.h"

namespace tessaly {

std::optional<std::string> resultPageAddress(CollectMode mode, const IntakeAddress& address,
                                             int page) {
  const std::string number = std::to_string(page);
  if (mode == CollectMode::Shop) {
    return "http://" + address.shopHost + "/search.htm?&pageNum=" + number;
  }
  if (mode != CollectMode::List) return std::nullopt;
  switch (address.listAddressKind) {
    case ListAddressKind::ScidKey:
      return "http://" + address.shopHost + "/search.htm?&search=y&scid=" + address.listKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + number;
    case ListAddressKind::CatIdKey:
      return "http://" + address.shopHost + "/search.htm?&search=y&catId=" + address.listKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + number;
    case ListAddressKind::SearchAddress:
      return address.listKey + number;
    case ListAddressKind::None:
      break;
  }
  return std::nullopt;
}

PageReaders::PageReaders(PageReaderSinks sinks, IntakeState& state, PageFetch fetch,
                         std::string itemAddressPrefix)
    : m_sinks(sinks),
      m_state(state),
      m_fetch(std::move(fetch)),
      m_itemAddressPrefix(std::move(itemAddressPrefix)) {}

PageReaders::~PageReaders() {
  std::vector<std::jthread> threads;
  {
    std::lock_guard lock(m_mutex);
    threads.swap(m_threads);
  }
  for (auto& thread : threads) thread.request_stop();
  // Destroying the jthreads joins them.
}

void PageReaders::start(int pageCount, CollectMode mode) {
  static const std::string max = std::to_string(kMaxPages);
  static const std::string capped =
      utf8ToGbk("  页码数超过 " + max + " 页，只读取前 " + max + " 页！");
  if (pageCount > kMaxPages) {
    m_sinks.log.append(capped);
    pageCount = kMaxPages;
  }
  {
    std::lock_guard lock(m_seenMutex);
    m_seenIds.clear();
    m_idsAwaitingJudgement.clear();
    m_pagesJudged = 0;
    m_pagesWithoutNewItems = 0;
    m_exhausted = false;
  }
  m_state.startPages(pageCount);
  m_pagesRead = 0;
  std::vector<std::jthread> finished;
  std::lock_guard lock(m_mutex);
  // Readers of an earlier intake that have ended are joined here, so a long
  // session does not keep their threads around.
  auto ended =
      std::stable_partition(m_threads.begin(), m_threads.end(), [this](const std::jthread& t) {
        return std::find(m_ended.begin(), m_ended.end(), t.get_id()) == m_ended.end();
      });
  std::move(ended, m_threads.end(), std::back_inserter(finished));
  m_threads.erase(ended, m_threads.end());
  m_ended.clear();
  for (int reader = 1; reader <= kReaderCount; ++reader) {
    ++m_running;
    m_threads.emplace_back([this, reader, mode](std::stop_token stop) {
      runAtBackgroundPriority();
      read(stop, reader, mode);
    });
  }
}

void PageReaders::waitUntilIdle() {
  std::unique_lock lock(m_mutex);
  m_idle.wait(lock, [this] { return m_running == 0; });
}

bool PageReaders::idle() const {
  std::lock_guard lock(m_mutex);
  return m_running == 0;
}

CollectProgress PageReaders::progress() const {
  return {m_pagesRead.load(), m_state.pageTotal(), m_sinks.list.size()};
}

void PageReaders::readerEnded() {
  std::lock_guard lock(m_mutex);
  m_ended.push_back(std::this_thread::get_id());
  if (--m_running == 0) m_idle.notify_all();
}

std::optional<int> PageReaders::takePageNearJudged(const std::stop_token& stop) {
  std::unique_lock lock(m_seenMutex);
  m_pageJudged.wait(lock, stop, [this] {
    return m_exhausted || m_state.lastPageTaken() ||
           m_state.pagesTaken() < m_pagesJudged + kStalePageLimit;
  });
  if (stop.stop_requested() || m_exhausted) return std::nullopt;
  return m_state.takePage();
}

bool PageReaders::pageEndsReading(int page, const std::vector<ItemListRow>& rows) {
  std::lock_guard lock(m_seenMutex);
  std::vector<std::string>& ids = m_idsAwaitingJudgement[page];
  for (const ItemListRow& row : rows) ids.push_back(row.id);
  bool ends = false;
  for (auto next = m_idsAwaitingJudgement.find(m_pagesJudged + 1);
       next != m_idsAwaitingJudgement.end();
       next = m_idsAwaitingJudgement.find(m_pagesJudged + 1)) {
    bool anyNew = false;
    for (std::string& id : next->second) anyNew = m_seenIds.insert(std::move(id)).second || anyNew;
    m_pagesWithoutNewItems = anyNew ? 0 : m_pagesWithoutNewItems + 1;
    if (!m_exhausted && m_pagesWithoutNewItems >= kStalePageLimit) ends = m_exhausted = true;
    m_idsAwaitingJudgement.erase(next);
    ++m_pagesJudged;
  }
  m_pageJudged.notify_all();
  return ends;
}

void PageReaders::read(const std::stop_token& stop, int reader, CollectMode mode) {
  static const std::string thread = utf8ToGbk("  线程：");
  static const std::string reading = utf8ToGbk("  正在读取宝贝列表 第：  ");
  static const std::string pageUnit = utf8ToGbk(" 页");
  static const std::string success = utf8ToGbk("  读取成功，成功提取了：  ");
  static const std::string items = utf8ToGbk("  个宝贝");
  static const std::string done = utf8ToGbk("  宝贝下载完成 【共提取了：  ");
  static const std::string doneEnd = utf8ToGbk("  个宝贝】");
  static const std::string exhausted = utf8ToGbk("  连续 " + std::to_string(kStalePageLimit) +
                                                 " 页没有新的宝贝，不再读取后面的页！");

  const std::string readerText = std::to_string(reader);
  ResultPageParser parser(m_itemAddressPrefix);
  std::string page;
  while (!stop.stop_requested() && !m_exhausted) {
    const std::optional<int> pageNumber = takePageNearJudged(stop);
    if (!pageNumber) break;
    const std::optional<std::string> address =
        resultPageAddress(mode, m_state.address(), *pageNumber);
    page = address ? pageText(m_fetch(*address, stop)) : std::string();
    if (stop.stop_requested()) break;

    m_sinks.log.append(thread + readerText + reading + std::to_string(*pageNumber) + " /" +
                       std::to_string(m_state.pageTotal()) + pageUnit);
    ResultPage result = parser.parse(page);
    const bool endsReading = pageEndsReading(*pageNumber, result.rows);
    for (ItemListRow& row : result.rows) {
      if (stop.stop_requested()) break;
      m_sinks.list.append(std::move(row));
    }
    if (stop.stop_requested()) break;
    const std::size_t rowCount = m_sinks.list.size();
    const std::string count = std::to_string(rowCount);
    m_sinks.log.append(thread + readerText + success + count + items);
    m_sinks.frontEnd.setItemCount(rowCount);
    ++m_pagesRead;
    m_sinks.frontEnd.showProgress(progress());
    if (m_state.lastPageTaken()) m_sinks.log.append(done + count + doneEnd);
    if (endsReading) m_sinks.log.append(exhausted);
  }
  readerEnded();
}

}  // namespace tessaly
