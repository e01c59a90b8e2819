/*
 * Builds the HTML the sandbox serves as marketplace pages: item pages, shop home pages, paged
 * search or category results and a maintenance page. Each page starts with pageHead, and Chinese
 * text goes through gbk so it matches the gbk charset that head declares. Result pages take their
 * per-item markup from entry, which switches on the shop's layout, and their page-info markers
 * from the shop's layout row. Addresses keep {{PORT}} in place, so the caller must put in the
 * bound port before serving.
 */
#include "pages.h"

#include "sandbox_text.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// Short name for gbkLiteral, used for every Chinese literal on these pages so the text matches the
// head's gbk charset.
const std::string& gbk(const char* utf8) { return gbkLiteral(utf8); }

// Inserts the title as given; every caller escapes it with escapeMarkup first.
std::string pageHead(const std::string& title) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>" + title +
         "</title>\n</head>\n<body>\n";
}

std::string shopAddress(const CatalogueShop& shop) {
  return "http://shop" + std::to_string(shop.number) + ".localhost:{{PORT}}";
}

// One result entry in the markup of the shop's layout. With barredName the title becomes
// "||title||x" before escaping, so the name holds "||" in every layout. An empty picture list
// gives an empty src, and prices go in unescaped.
std::string entry(const CatalogueShop& shop, const CatalogueItem& item, bool barredName) {
  const std::string address = itemAddress(item);
  const std::string title = escapeMarkup(barredName ? "||" + item.title + "||x" : item.title);
  const std::string picture = item.itemImages.empty() ? std::string() : item.itemImages.front();
  switch (shop.layout) {
    case PageLayout::permalink:
      return "<div class=\"item\">\n<div class=\"pic\"><a href=\"" + address +
             "\" class=\"pic-link\"><img src=\"" + picture +
             "\" alt=\"\"></a></div>\n<div class=\"desc\">\n<a target=\"_blank\" href=\"" +
             address + "&spm=a1z10.3\" class=\"permalink\" style=\"\">\n" + title +
             "\n            </a>\n</div>\n<div class=\"price\"><s>&yen;</s><strong>" + item.price +
             "</strong>\n</div>\n</div>\n";
    case PageLayout::itemName:
      return "<dl class=\"item\">\n<dt class=\"photo\"><a href=\"" + address +
             "\" target=\"_blank\"><img src=\"" + picture +
             "\"></a></dt>\n<dd class=\"detail\">\n<a class=\"item-name\" href=\"" + address +
             "\" target=\"_blank\">" + title +
             "</a>\n<div class=\"attribute\"><span class=\"symbol\">&yen;</span><span "
             "class=\"c-price\">" +
             item.price + "</span></div>\n</dd>\n</dl>\n";
    case PageLayout::shopStreet:
      return "<li class=\"item\">\n<div class=\"pic\"><a title=\"" + title + "\"  href=\"" +
             address + "\" target=\"_blank\"><img src=\"" + picture +
             "\"></a></div>\n<p class=\"price\"><strong>" + item.price + gbk(" 元") +
             "</strong></p>\n</li>\n";
    // The anchor id takes numIid from its tenth character on; substr throws std::out_of_range when
    // numIid has fewer than nine characters.
    case PageLayout::itemNameWide:
      return "<dl class=\"item\">\n<dt class=\"photo\"><a href=\"" + address +
             "\" target=\"_blank\"><img src=\"" + picture +
             "\"></a></dt>\n<dd class=\"detail\">\n<a class=\"item-name\" "
             "data-spm-anchor-id=\"a1z10.3." +
             item.numIid.substr(9) + "\" href=\"" + address + "\" target=\"_blank\">" + title +
             "</a>\n<div class=\"attribute\"><span class=\"c-price\">" + item.price +
             "</span></div>\n</dd>\n</dl>\n";
  }
  // Reached only for a layout value outside the four cases, which gives an empty entry.
  return {};
}

// Appends whole copies of a 77-byte comment line until at least `bytes` are written, so the result
// overshoots by less than one line: asking for 100 gives two copies, 154 bytes. Zero gives
// nothing.
std::string padding(std::size_t bytes) {
  if (bytes == 0) return {};
  const std::string line =
      "<!-- recommended items, shop decoration and scripts of a large shop page -->\n";
  std::string out;
  // Reserving one line beyond the target covers the last append without a reallocation.
  out.reserve(bytes + line.size());
  while (out.size() < bytes) out += line;
  return out;
}

}  // namespace

// Mall items get the detail host and others the item host; numIid is appended unescaped.
std::string itemAddress(const CatalogueItem& item) {
  return std::string("http://") + (item.mall ? "detail" : "item") +
         ".localhost:{{PORT}}/item.htm?id=" + item.numIid;
}

// The title is escaped once for <title>, with a suffix chosen by mallHost, and again for the
// heading. The script's shop and seller ids add fixed offsets to item.shop, so shop 3 gives shopId
// "57300003". Each picture becomes one thumbnail in list order, and desc goes in as raw HTML.
std::string itemPage(const CatalogueItem& item, bool mallHost) {
  const std::string title =
      escapeMarkup(item.title) + (mallHost ? gbk("-tmall.com天猫") : gbk("-淘宝网"));
  std::string page = pageHead(title);
  page += "<script>\nvar g_config = {\n  appId: 1,\n  itemId:\"" + item.numIid +
          "\",\n  shopId:\"" + std::to_string(57300000 + item.shop) + "\",\n  sellerId:\"" +
          std::to_string(88000000 + item.shop) + "\"\n};\n</script>\n";
  page += "<div class=\"tb-detail-hd\"><h3 class=\"tb-main-title\">" + escapeMarkup(item.title) +
          "</h3></div>\n";
  page += gbk("<div class=\"tb-price\">价格：<em class=\"tb-rmb\">&yen;</em><em "
              "class=\"tb-rmb-num\">") +
          item.price + "</em></div>\n";
  for (const std::string& picture : item.itemImages)
    page += "<img class=\"tb-thumb\" src=\"" + picture + "\">\n";
  page += "<div id=\"description\">\n" + item.desc + "</div>\n</body>\n</html>\n";
  return page;
}

// Lists an all-items search link, then one hotsell link per category carrying its id as scid;
// category names go in unescaped.
std::string shopHomePage(const CatalogueShop& shop) {
  std::string page = pageHead(escapeMarkup(shop.name) + gbk(" - 淘宝网"));
  page += "<div class=\"shop-name\">" + escapeMarkup(shop.name) + "</div>\n<ul class=\"cats\">\n";
  page += "<li><a href=\"" + shopAddress(shop) + gbk("/search.htm?search=y\">所有宝贝</a></li>\n");
  for (const CatalogueCategory& category : shop.categories) {
    page += "<li><a href=\"" + shopAddress(shop) +
            "/search.htm?search=y&scid=" + std::to_string(category.id) + "&orderType=hotsell\">" +
            category.name + "</a></li>\n";
  }
  page += "</ul>\n</body>\n</html>\n";
  return page;
}

// Ceiling division: 25 matches at page size 10 give (25 + 9) / 10 = 3 pages, and 0 matches give 0.
// pageSize must be positive, or this divides by zero.
int pageCount(const CatalogueShop& shop, std::size_t matches) {
  return static_cast<int>((matches + static_cast<std::size_t>(shop.pageSize) - 1) /
                          static_cast<std::size_t>(shop.pageSize));
}

// Carries none of the hit-count, filter or page-info markup that resultPage writes.
std::string maintenancePage() {
  return pageHead(gbk("系统维护中")) + gbk("<p>系统维护中，请稍后再来。</p>\n</body>\n</html>\n");
}

std::string resultPage(const CatalogueShop& shop, const std::vector<const CatalogueItem*>& matches,
                       int page, bool barredNames) {
  // The page info reads "page/pages" even past the last page, so page 4 of 3 shows "4/3" and no
  // items.
  const int pages = pageCount(shop, matches.size());
  const std::string info = std::to_string(page) + "/" + std::to_string(pages);
  std::string out = pageHead(escapeMarkup(shop.name) + gbk(" - 淘宝网"));
  out += "<div class=\"shop-name\">" + escapeMarkup(shop.name) + "</div>\n";
  // The padding comes before the hit count, the page info and the items.
  out += padding(shop.paddingBytes);
  out += gbk("<div class=\"search-result\">共搜索到<span>") + std::to_string(matches.size()) +
         gbk("</span>个符合条件的商品。</div>\n");
  out += "<div class=\"filter\">";
  const PageLayoutRow& layout = pageLayoutRow(shop.layout);
  // The layout row supplies the markup around the page info, so each layout frames it differently.
  out += layout.pageInfoStart + info + layout.pageInfoEnd;
  out += gbk("<a class=\"J_SearchAsync next\" href=\"#\">下一页</a></div>\n");
  out += shop.layout == PageLayout::shopStreet ? "<ul class=\"shop-list\">\n"
                                               : "<div class=\"item-list\">\n";
  // Index of the page's first match: page 2 at page size 10 starts at 10, and the loop emits
  // matches 10 to 19. For page 0 or below the cast wraps round, which is why the loop also tests
  // page >= 1.
  const std::size_t first =
      static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(shop.pageSize);
  for (std::size_t i = first;
       page >= 1 && i < matches.size() && i < first + static_cast<std::size_t>(shop.pageSize); ++i)
    out += entry(shop, *matches[i], barredNames);
  out += shop.layout == PageLayout::shopStreet ? "</ul>\n" : "</div>\n";
  out += gbk("<div class=\"pagination\"><a class=\"prev\">上一页</a>");
  // One numbered link for each page from 1 to pages, and none when nothing matched.
  for (int p = 1; p <= pages; ++p) out += " <a class=\"page\">" + std::to_string(p) + "</a>";
  out += gbk(" <a class=\"next\">下一页</a> <span class=\"skip\">共") + std::to_string(pages) +
         gbk("页，到第 <input type=\"text\" value=\"") + std::to_string(page) +
         gbk("\"> 页</span></div>\n");
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace tessaly
