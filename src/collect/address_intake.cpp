/*
 * Takes an address typed for the current collect mode and, on a thread of its own, turns it into
 * list rows. A single item's page gives one row. For a shop or category address, the first page is
 * read for its hit and page counts, and then page readers are started. Only one intake runs at a
 * time: under m_mutex, m_phase goes from idle to running in addToList, to finishing when the work
 * is done, and back to idle once the add button is restored; waitUntilIdle waits on that change.
 * Messages go to the operation log as GBK, and the first page's failure is kept in English.
 */
#include "collect/address_intake.h"

#include <cmath>
#include <limits>
#include <utility>

#include "collect/item_page.h"
#include "collect/list_item_text.h"
#include "collect/page_layout.h"
#include "text/code_page.h"
#include "text/marker_search.h"
#include "text/number_text.h"
#include "text/trim.h"

namespace tessaly {

namespace {

const std::string& itemRefused() {
  static const std::string text = utf8ToGbk("  地址输入不正确，未识别到宝贝！");
  return text;
}

const std::string& shopRefused() {
  static const std::string text = utf8ToGbk("  店铺地址输入不正确，未识别到宝贝！");
  return text;
}

// A page count as a whole number of pages; beyond the 32-bit range it is
// held at the range's ends.
int pageCountOf(double pages) {
  // Out-of-range values are caught before the cast, since converting them to int is undefined;
  // fractions are truncated toward zero.
  if (pages >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (pages <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(pages);
}

}  // namespace

AddressIntake::AddressIntake(ItemList& list, OperationLog& log, CollectFrontEnd& frontEnd,
                             HostConfig hosts, PageFetch fetch,
                             std::chrono::milliseconds retryPause)
    : m_list(list),
      m_log(log),
      m_frontEnd(frontEnd),
      m_hosts(std::move(hosts)),
      m_fetch(std::move(fetch)),
      m_readers({list, log, frontEnd}, m_fetch,
                serviceOrigin(m_hosts.item) + "/item.htm?id=", retryPause) {}

AddressIntake::~AddressIntake() {
  // Stop is requested before the join, so a running intake sees it at its next check and its
  // thread leaves the add button alone.
  m_intake.request_stop();
  if (m_intake.joinable()) m_intake.join();
  // m_readers stops and joins its readers in its own destructor.
}

void AddressIntake::addToList(std::string address, Completion done) {
  const CollectMode mode = m_mode.load();
  // No mode or a blank address is answered at once with ignored, on the caller's thread, and no
  // thread is started.
  if (mode == CollectMode::none || trimText(address).empty()) {
    if (done) done(IntakeOutcome::ignored);
    return;
  }
  // A call from the intake thread itself, such as from a completion, counts as busy, because
  // joining its own thread below would deadlock.
  bool busy = std::this_thread::get_id() == m_intake.get_id();
  {
    std::lock_guard lock(m_mutex);
    busy = busy || m_phase == Phase::running;
    // The test and the move to running happen under one lock, so of two calls made at once only
    // one starts an intake.
    if (!busy) m_phase = Phase::running;
  }
  if (busy) {
    if (done) done(IntakeOutcome::busy);
    return;
  }
  // The previous intake thread has finished its work; joining it is quick.
  if (m_intake.joinable()) m_intake.join();
  // Disabled on the caller's thread before the new thread starts; that thread enables it again.
  m_frontEnd.setAddButtonEnabled(false);
  m_intake = std::jthread(
      [this, address = std::move(address), mode, done = std::move(done)](std::stop_token stop) {
        const IntakeOutcome outcome = runIntake(address, mode, stop);
        // done runs on the intake thread while the phase is still running, so an addToList made
        // from inside it is answered busy.
        if (done) done(outcome);
        {
          std::lock_guard lock(m_mutex);
          // finishing is not busy, so a new addToList may already proceed, while idle() and
          // waitUntilIdle still treat the work as unfinished.
          m_phase = Phase::finishing;
        }
        // A stopped intake belongs to a closing owner: the window is left alone.
        if (!stop.stop_requested()) m_frontEnd.setAddButtonEnabled(true);
        {
          std::lock_guard lock(m_mutex);
          // A new addToList let through during finishing has set running; this test keeps the old
          // thread from overwriting that.
          if (m_phase == Phase::finishing) m_phase = Phase::idle;
        }
        m_intakeEnded.notify_all();
      });
}

void AddressIntake::waitUntilIdle() {
  {
    std::unique_lock lock(m_mutex);
    // The intake thread is waited for first, then the readers it may have started.
    m_intakeEnded.wait(lock, [this] { return m_phase == Phase::idle; });
  }
  m_readers.waitUntilIdle();
}

bool AddressIntake::idle() {
  {
    std::lock_guard lock(m_mutex);
    if (m_phase != Phase::idle) return false;
  }
  return m_readers.idle();
}

IntakeOutcome AddressIntake::runIntake(const std::string& address, CollectMode mode,
                                       const std::stop_token& stop) {
  {
    std::lock_guard lock(m_mutex);
    // Cleared so that an intake refused before any fetch does not report an earlier intake's
    // failure.
    m_firstPageFailure.clear();
  }
  switch (mode) {
    case CollectMode::singleItem:
      return addSingleItem(address, stop);
    case CollectMode::shop:
      return readShop(address, stop);
    case CollectMode::list:
      return readList(address, stop);
    case CollectMode::none:
      break;
  }
  return IntakeOutcome::ignored;
}

IntakeOutcome AddressIntake::addSingleItem(const std::string& address,
                                           const std::stop_token& stop) {
  // The address goes out exactly as typed, and the row keeps it so.
  const PageAnswer answer = m_fetch(address, stop);
  // A stop during the fetch ends the intake with nothing logged or added.
  if (stop.stop_requested()) return IntakeOutcome::stopped;
  noteFirstPage(answer);
  const std::string page = pageText(answer.body);
  // The item id comes from the page text, not from the address.
  std::string id = textBetween(page, "itemId:\"", "\",");
  if (trimText(id).empty()) {
    m_log.append(itemRefused());
    return IntakeOutcome::refused;
  }
  // The row takes the form the result pages give a listed item: the name
  // without the site's suffix, and the price where the page shows one.
  std::string name = listItemText(titleWithoutSiteSuffix(textBetween(page, "<title>", "</title>")));
  if (name.empty()) {
    m_log.append(itemRefused());
    return IntakeOutcome::refused;
  }
  // appendNew refusing the row is taken to mean the item is already listed.
  if (!m_list.appendNew({name, listItemText(itemPagePrice(page)), address, std::move(id)})) {
    static const std::string listed = utf8ToGbk("  该宝贝已在列表中，没有重复加入");
    m_log.append(listed);
    return IntakeOutcome::alreadyListed;
  }
  static const std::string added = utf8ToGbk("  已添加到列表：");
  m_log.append(added + name);
  m_frontEnd.setItemCount(m_list.size());
  return IntakeOutcome::itemAdded;
}

IntakeOutcome AddressIntake::readShop(const std::string& address, const std::stop_token& stop) {
  const AddressOrigin origin = addressOrigin(address);
  // Single items live on these two hosts; an item address names no shop.
  if (origin.host.empty() || origin.host == m_hosts.item || origin.host == m_hosts.mall) {
    m_log.append(shopRefused());
    return IntakeOutcome::refused;
  }
  // Only the shop's first search page is fetched, built from the address's scheme and host; the
  // rest of the address is dropped.
  const PageAnswer answer = m_fetch(origin.scheme + origin.host + "/search.htm?search=y", stop);
  if (stop.stop_requested()) return IntakeOutcome::stopped;
  noteFirstPage(answer);
  const std::string page = pageText(answer.body);
  // An empty page is logged but still passed on, and countPages decides the outcome.
  if (page.empty()) m_log.append(shopRefused());
  return countPages(page, CollectMode::shop,
                    {ListAddressKind::none, {}, origin.host, origin.scheme});
}

IntakeOutcome AddressIntake::readList(const std::string& address, const std::stop_token& stop) {
  static const std::string listRefused = utf8ToGbk("  分类地址输入不正确，未识别到宝贝！");
  static const std::string listPageEmpty = utf8ToGbk("  店铺地址输入不正确，未识别到宝贝！1");
  const ListAddress list = classifyListAddress(address);
  // An address with no list key is refused before any fetch.
  if (list.key.empty()) {
    m_log.append(listRefused);
    return IntakeOutcome::refused;
  }
  const PageAnswer answer = m_fetch(address, stop);
  if (stop.stop_requested()) return IntakeOutcome::stopped;
  noteFirstPage(answer);
  const std::string page = pageText(answer.body);
  if (page.empty()) m_log.append(listPageEmpty);
  const AddressOrigin origin = addressOrigin(address);
  return countPages(page, CollectMode::list, {list.kind, list.key, origin.host, origin.scheme});
}

void AddressIntake::noteFirstPage(const PageAnswer& answer) {
  static const std::string notRead = utf8ToGbk("  第一页没有读到：");
  if (!answer.failure.empty()) m_log.append(notRead + answer.failure);
  std::lock_guard lock(m_mutex);
  // A successful fetch clears any earlier failure; on a failure the GBK text is logged and the
  // English text is kept.
  m_firstPageFailure = answer.failure.empty() ? std::string() : answer.englishFailure;
}

std::string AddressIntake::firstPageFailure() {
  std::lock_guard lock(m_mutex);
  return m_firstPageFailure;
}

IntakeOutcome AddressIntake::countPages(const std::string& page, CollectMode mode,
                                        IntakeAddress address) {
  static const std::string hitsStart = utf8ToGbk("共搜索到<span>");
  static const std::string hitsEnd = utf8ToGbk("</span>个符合条件的商品。");
  static const std::string found = utf8ToGbk("  共搜索到：");
  static const std::string goods = utf8ToGbk(" 个商品");
  static const std::string noPages = utf8ToGbk("  该分类未识别到宝贝！");
  static const std::string pagesFrom = utf8ToGbk("  宝贝页码从第 1 页到第  ");
  static const std::string pagesTotal = utf8ToGbk("  页下载，总页码数是 ");
  static const std::string pagesEnd = utf8ToGbk(" 页！");

  const std::string hits = trimText(textBetween(page, hitsStart, hitsEnd));
  m_log.append(found + hits + goods);
  // The page count is the text after the last "/" of the page info: "1/12" gives "12".
  const std::string pagesText = textAfterLast(readPageInfo(page), "/");
  const double pages = readNumber(pagesText);
  // A count of magnitude 1e-7 or less means no pages; a NaN fails the comparison and also lands
  // here.
  if (!(std::fabs(pages) > 0.0000001)) {
    m_log.append(noPages);
    return IntakeOutcome::noPages;
  }
  // The same page text is logged as both the last page and the total.
  m_log.append(pagesFrom + pagesText + pagesTotal + pagesText + pagesEnd);
  const std::string shopName =
      listItemText(titleWithoutSiteSuffix(textBetween(page, "<title>", "</title>")));
  // The list is renamed only when the page title gives a name.
  if (!shopName.empty()) m_frontEnd.setListName(shopName);
  // The page count is truncated and clamped to the int range; the readers then run on, and
  // m_readers tracks them.
  m_readers.start(pageCountOf(pages), mode, std::move(address));
  return IntakeOutcome::readersStarted;
}

}  // namespace tessaly
