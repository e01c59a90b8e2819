// Fuzzes ResultPageParser, the page readers' parse of one result page.
//
// The first byte picks the mode. Bit 7 clear: the rest is the page text as
// bytes of any kind; a first byte of exactly 0x01 puts filler in front so the
// page is over the cut length. Bit 7 set: the rest describes items (title,
// id, price) that the sandbox's page builder lays out in one of the four
// layouts (bits 0-1), over the cut length when bits 2-6 are 0 0 0 0 1; the parser must give back
// exactly those items in page order, each price with its own item. Pages over the cut length cost
// far more a run, so only a few first-byte values make them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "collect/list_item_text.h"
#include "collect/result_page.h"
#include "sandbox/catalogue.h"
#include "sandbox/pages.h"
#include "sandbox/sandbox_text.h"

namespace {

using namespace tessaly;

const std::string kPrefix = "http://item.localhost:81/item.htm?id=";

void require(bool condition) {
  if (!condition) std::abort();
}

bool sameResult(const ResultPage& a, const ResultPage& b) {
  return a.kind == b.kind && a.rows == b.rows;
}

// Any bytes: what holds for every page text.
void rawPage(std::string_view input, bool large) {
  std::string original;
  if (large) {
    const std::string line = "<!-- shop decoration -->\n";
    while (original.size() + input.size() <= kPageCutLength) original += line;
  }
  original += input;

  ResultPageParser parser(kPrefix);
  std::string page = original;
  const ResultPage result = parser.parse(page);
  if (original.size() <= kPageCutLength) {
    require(page == original);
  } else {
    require(page.size() < original.size() && original.find(page) != std::string::npos);
  }
  for (const ItemListRow& row : result.rows) {
    require(!row.id.empty());
    require(row.address == kPrefix + row.id);
    // The id is a piece of the text the patterns ran over; name and price
    // are pieces of it decoded for the list, whose separator they never hold
    // or end next to.
    require(page.find(row.id) != std::string::npos);
    for (const std::string& text : {row.name, row.price}) {
      require(text.find("||") == std::string::npos && !text.ends_with('|'));
    }
  }

  // The same page again through the same parser gives the same rows and the
  // same cut: nothing of one page stays behind for the next.
  std::string again = original;
  require(sameResult(parser.parse(again), result) && again == page);
}

// Title characters: ASCII with markup characters (escaped by the page
// builder) and double-byte GBK characters, never a line break.
std::string titleChar(std::uint8_t b) {
  static const std::string_view ascii = "abcdefghijklmnopqrstuvwxyz0123456789 &<>\"'./*|-_=?#;:";
  if (b < 0xC0) return std::string(1, ascii[b % ascii.size()]);
  return {'\xB0', static_cast<char>(0xA1 + (b & 0x3F))};  // 啊 and its row
}

class Reader {
 public:
  explicit Reader(std::string_view input) : m_input(input) {}
  bool empty() const { return m_at >= m_input.size(); }
  std::uint8_t next() {
    return m_at < m_input.size() ? static_cast<std::uint8_t>(m_input[m_at++]) : 0;
  }

 private:
  std::string_view m_input;
  std::size_t m_at = 0;
};

// Items laid out by the sandbox's page builder.
void builtPage(std::uint8_t mode, std::string_view input) {
  static const PageLayout layouts[] = {PageLayout::permalink, PageLayout::itemName,
                                       PageLayout::shopStreet, PageLayout::itemNameWide};
  CatalogueShop shop;
  shop.number = 1;
  shop.name = "shop";
  shop.layout = layouts[mode & 3];
  const bool large = (mode & 0x74) == 0x04;
  shop.paddingBytes = large ? kPageCutLength + 1 : 0;

  std::vector<CatalogueItem> items;
  Reader reader(input);
  while (!reader.empty() && items.size() < 40) {
    CatalogueItem item;
    const std::size_t titleLength = reader.next() % 16;
    for (std::size_t i = 0; i < titleLength; ++i) item.title += titleChar(reader.next());
    std::uint32_t id = 0;
    for (int i = 0; i < 4; ++i) id = id * 256 + reader.next();
    item.numIid = "62" + std::to_string(1000000000ULL + id);  // twelve digits
    const std::uint8_t price = reader.next();
    if (price != 0)
      item.price = std::to_string(price) + "." + std::to_string(10 + reader.next() % 90);
    item.itemImages.push_back("http://img.localhost:{{PORT}}/p.jpg");
    items.push_back(std::move(item));
  }
  if (items.empty()) return;
  shop.pageSize = static_cast<int>(items.size());
  std::vector<const CatalogueItem*> matches;
  for (const CatalogueItem& item : items) matches.push_back(&item);

  std::string page = resultPage(shop, matches, 1);
  require((page.size() > kPageCutLength) == large);
  const ResultPage result = ResultPageParser(kPrefix).parse(page);
  require(result.kind == pageLayoutRow(shop.layout).kind);
  require(result.rows.size() == items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemListRow& row = result.rows[i];
    require(row.id == items[i].numIid);
    require(row.name == listItemText(escapeMarkup(items[i].title)));
    require(row.price == items[i].price);
    require(row.address == kPrefix + items[i].numIid);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((mode & 0x80) == 0) {
    rawPage(rest, mode == 0x01);
  } else {
    builtPage(mode, rest);
  }
  return 0;
}
