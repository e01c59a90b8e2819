/*
 * Builds the address of each result page by collect mode and keeps one PageRead per started
 * intake. start creates the read outside the lock, adds it to m_reads and drops reads already
 * ended; queries copy the shared pointers under m_mutex and work on the copy, so waiting never
 * holds the lock.
 */
#include "collect/page_readers.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tessaly {

// Shop mode pages the shop's search; list mode builds on the list key, and a search address is a
// prefix the page number is appended to. Any other mode, or kind none, gives nothing.
std::optional<std::string> resultPageAddress(CollectMode mode, const IntakeAddress& address,
                                             int page) {
  const std::string number = std::to_string(page);
  if (mode == CollectMode::shop) {
    return address.scheme + address.shopHost + "/search.htm?&pageNum=" + number;
  }
  if (mode != CollectMode::list) return std::nullopt;
  switch (address.listAddressKind) {
    case ListAddressKind::scidKey:
      return address.scheme + address.shopHost + "/search.htm?&search=y&scid=" + address.listKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + number;
    case ListAddressKind::catIdKey:
      return address.scheme + address.shopHost + "/search.htm?&search=y&catId=" + address.listKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + number;
    case ListAddressKind::searchAddress:
      return address.listKey + number;
    case ListAddressKind::none:
      break;
  }
  return std::nullopt;
}

// Every PageRead keeps a reference to m_setup, so this object must outlive each read it starts.
PageReaders::PageReaders(PageReaderSinks sinks, PageFetch fetch, std::string itemAddressPrefix,
                         std::chrono::milliseconds retryPause)
    : m_sinks(sinks), m_setup{std::move(fetch), std::move(itemAddressPrefix), retryPause} {}

PageReaders::~PageReaders() {
  const std::vector<std::shared_ptr<PageRead>> running = reads();
  // Every reader is told first, so the reads end together rather than in turn.
  for (const auto& read : running) read->stop();
}

void PageReaders::start(int pageCount, CollectMode mode, IntakeAddress address) {
  auto read = std::make_shared<PageRead>(m_sinks, m_setup, std::move(address), pageCount, mode);
  // Declared before the lock, this vector is destroyed after the lock is released, which is when
  // the ended reads' destructors join their threads.
  std::vector<std::shared_ptr<PageRead>> finished;
  std::lock_guard lock(m_mutex);
  // Reads that have ended are joined here, outside the lock, so a long
  // session does not keep their threads around.
  auto ended = std::stable_partition(m_reads.begin(), m_reads.end(),
                                     [](const auto& r) { return !r->ended(); });
  std::move(ended, m_reads.end(), std::back_inserter(finished));
  m_reads.erase(ended, m_reads.end());
  m_reads.push_back(std::move(read));
}

std::vector<std::shared_ptr<PageRead>> PageReaders::reads() const {
  std::lock_guard lock(m_mutex);
  return m_reads;
}

void PageReaders::waitUntilIdle() {
  for (const auto& read : reads()) read->waitUntilEnded();
}

bool PageReaders::idle() const {
  const std::vector<std::shared_ptr<PageRead>> all = reads();
  return std::all_of(all.begin(), all.end(), [](const auto& read) { return read->ended(); });
}

CollectProgress PageReaders::progress() const {
  const std::vector<std::shared_ptr<PageRead>> all = reads();
  // Before any start only the list size is known; afterwards the newest read's progress is
  // reported.
  if (all.empty()) return {0, 0, m_sinks.list.size(), {}, 0};
  return all.back()->progress();
}

}  // namespace tessaly
