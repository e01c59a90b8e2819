/*
 * Builds a GBK result page that is identical for a given seed. One `Sequence` feeds every random
 * choice, so the order of the generator calls fixes the page's content. `resultPageGbk` writes
 * each part in UTF-8 into a scratch block, converts it and appends it. The page is head and
 * navigation first, then item blocks cycling through four layouts with extra navigation every
 * sixteenth item, and finally the footer. The loop checks the converted length after each item and
 * stops once it reaches the requested minimum.
 */
#include "result_page.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "text/code_page.h"

namespace tessaly::bench {
namespace {

// A small linear congruential generator: the page is the same on every run
// and every machine.
class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : m_state(seed) {}
  std::uint32_t next() {
    // The update wraps modulo 2^32 through unsigned overflow, which is the standard 32-bit linear
    // congruential step.
    m_state = m_state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat with short periods, so only the top 24 bits are
    // returned, giving values from 0 to 16777215.
    return m_state >> 8;
  }
  // `n` must be nonzero. The result is in 0..n-1, for example 0..5 for `below(6)`.
  std::uint32_t below(std::uint32_t n) { return next() % n; }

 private:
  std::uint32_t m_state;
};

constexpr std::array<std::string_view, 24> kWords = {
    "2013新款", "韩版",   "修身", "女装", "连衣裙", "纯棉",   "短袖", "T恤",
    "男士",     "休闲裤", "春秋", "加厚", "羊毛衫", "包邮",   "正品", "特价",
    "真皮",     "女包",   "单肩", "斜挎", "儿童",   "运动鞋", "秒杀", "清仓"};

constexpr std::array<std::string_view, 8> kCategories = {
    "所有宝贝", "新品上架", "热销宝贝", "女装专区", "男装专区", "鞋包配饰", "特价清仓", "店铺公告"};

std::string title(Sequence& seq) {
  std::string text;
  // A title has between 4 and 9 words.
  const std::uint32_t words = 4 + seq.below(6);
  for (std::uint32_t i = 0; i < words; ++i) {
    // A space goes before a word about one time in three, and never before the first word.
    if (i > 0 && seq.below(3) == 0) text += ' ';
    text += kWords[seq.below(kWords.size())];
  }
  return text;
}

std::string price(Sequence& seq) {
  // Gives 9 to 998, one decimal digit, then a trailing zero. For example, draws of 123 and 7 give
  // "132.70".
  return std::to_string(9 + seq.below(990)) + "." + std::to_string(seq.below(10)) + "0";
}

// `next()` is below 2^24, so the added term stays under about 620.8 million and every id has 11
// digits.
std::string itemId(Sequence& seq) { return std::to_string(10000000000ULL + seq.next() * 37ULL); }

std::string picture(Sequence& seq) {
  return "http://img0" + std::to_string(1 + seq.below(4)) + ".taobaocdn.com/bao/uploaded/i" +
         std::to_string(1 + seq.below(8)) + "/T1" + std::to_string(seq.next()) +
         "XXa_122019.jpg_160x160.jpg";
}

void head(std::string& page, Sequence& seq) {
  page +=
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\" />\n<title>宝贝搜索 - "
      "淘宝网店铺</title>\n"
      "<link rel=\"stylesheet\" href=\"http://a.tbcdn.cn/p/shop/2.0/??global.css,search.css\" "
      "/>\n<style>\n";
  // 120 style rules bulk up the head with lines that hold no item markup.
  for (int i = 0; i < 120; ++i) {
    page += ".shop-" + std::to_string(i) + " .item .photo{width:160px;height:160px;margin:0 " +
            std::to_string(seq.below(20)) + "px;border:1px solid #e5e5e5}\n";
  }
  page += "</style>\n<script type=\"text/javascript\">\nvar g_config={appId:" +
          std::to_string(seq.below(100)) + ",assetsHost:\"http://a.tbcdn.cn\",toolbar:false};\n";
  // Minified scripts are long lines without a line feed.
  std::string line = "(function(){var d=document,w=window;";
  // 400 definitions, each with a quoted anchor fragment, all on a single line that ends only after
  // the loop.
  for (int i = 0; i < 400; ++i) {
    line += "w.f" + std::to_string(i) +
            "=function(a,b){return a<b?\"<a href=\\\"#\\\">\"+a+\"</a>\":b};";
  }
  page += line + "})();\n</script>\n</head>\n<body>\n<div id=\"header\">\n";
}

void navigation(std::string& page, Sequence& seq) {
  page += "<ul class=\"cats-tree\">\n";
  for (std::string_view category : kCategories) {
    page +=
        "  <li class=\"cat\"><a class=\"cat-name\" href=\"http://shop.example.localhost/category-" +
        std::to_string(seq.next()) + ".htm\">" + std::string(category) +
        "</a>\n    <ul class=\"sub\">\n";
    for (int i = 0; i < 6; ++i) {
      page += "      <li><a href=\"http://shop.example.localhost/search.htm?scid=" +
              std::to_string(seq.next()) + "\">" + std::string(kWords[seq.below(kWords.size())]) +
              std::string(kWords[seq.below(kWords.size())]) + "</a></li>\n";
    }
    page += "    </ul>\n  </li>\n";
  }
  page += "</ul>\n</div>\n<div id=\"content\">\n";
}

// The permalink anchor puts the title on its own line, between a line feed after the opening tag
// and indented spaces before `</a>`. The price sits inside `<strong>` right after `&yen;</s>`.
void ordinaryItem(std::string& page, Sequence& seq) {
  const std::string id = itemId(seq);
  const std::string name = title(seq);
  page +=
      "<div class=\"item\">\n  <div class=\"pic\"><a target=\"_blank\" "
      "href=\"http://item.taobao.com/item.htm?id=" +
      id + "\"><img src=\"" + picture(seq) + "\" alt=\"" + name +
      "\" /></a></div>\n  <div class=\"desc\">\n" +
      "    <a target=\"_blank\" href=\"http://item.taobao.com/item.htm?id=" + id +
      "\" class=\"permalink\" style=\"\">\n" + name + "\n    </a>\n  </div>\n" +
      "  <div class=\"price\"><s>&yen;</s><strong>" + price(seq) + "</strong>\n  </div>\n" +
      "  <div class=\"sales\">最近成交<em>" + std::to_string(seq.below(5000)) +
      "</em>笔</div>\n</div>\n";
}

void newerItem(std::string& page, Sequence& seq, bool extraAttribute) {
  const std::string id = itemId(seq);
  const std::string name = title(seq);
  // With `extraAttribute`, a data attribute comes between the class and the href, which the plain
  // newer layout does not have.
  const std::string link = extraAttribute
                               ? "<a class=\"item-name\" data-spm-anchor-id=\"a1z10.3.w4002." +
                                     std::to_string(seq.below(99)) + "\" href=\""
                               : std::string("<a class=\"item-name\" href=\"");
  page +=
      "<dl class=\"item\">\n  <dt class=\"photo\"><a href=\"//item.taobao.com/item.htm?id=" + id +
      "\" target=\"_blank\"><img alt=\"" + name + "\" src=\"" + picture(seq) +
      "\"></a></dt>\n  <dd class=\"detail\">\n    " + link +
      "//item.taobao.com/item.htm?spm=a1z10.3.w4002.1&id=" + id + "\" target=\"_blank\">" + name +
      "</a>\n    <div class=\"attribute\"><div class=\"cprice-area\"><span "
      "class=\"symbol\">&yen;</span>"
      "<span class=\"c-price\">" +
      price(seq) + "</span></div>\n    <div class=\"sale-area\">已售：<span class=\"sale-num\">" +
      std::to_string(seq.below(900)) + "</span>件</div></div>\n  </dd>\n</dl>\n";
}

void streetItem(std::string& page, Sequence& seq) {
  const std::string id = itemId(seq);
  const std::string name = title(seq);
  // Two spaces separate the title attribute from the href. The price is followed by a space and a
  // unit before `</strong>`.
  page += "<li class=\"list-item\">\n  <a title=\"" + name +
          "\"  href=\"http://item.taobao.com/item.htm?id=" + id +
          "\" target=\"_blank\"><img src=\"" + picture(seq) +
          "\" /></a>\n  <p class=\"price\"><strong>" + price(seq) +
          " 元</strong> <span class=\"post\">运费：10.00</span></p>\n</li>\n";
}

void footer(std::string& page) {
  page +=
      "</div>\n<div class=\"pagination\"><a class=\"prev\" href=\"#\">上一页</a><a class=\"next\" "
      "href=\"#\">"
      "下一页</a><span>到第<input type=\"text\" value=\"1\" />页</span></div>\n</body>\n</html>\n";
}

}  // namespace

// The size is checked only after a whole item, so the page overshoots `minimumBytes` by up to one
// item, its navigation and the footer. With a minimum of 0, no items are written.
std::string resultPageGbk(std::size_t minimumBytes, std::uint32_t seed) {
  Sequence seq(seed);
  std::string gbk;
  std::string block;  // built in UTF-8 for readable sources, then added as GBK
  auto flush = [&] {
    gbk += utf8ToGbk(block);
    block.clear();
  };
  head(block, seq);
  navigation(block, seq);
  // Flushing here lets the first loop test count the head and navigation in GBK bytes.
  flush();
  for (int n = 0; gbk.size() < minimumBytes; ++n) {
    // Layouts rotate by `n`: 0 ordinary, 1 newer, 2 street, 3 newer with the extra attribute, then
    // again from 4.
    switch (n % 4) {
      case 0:
        ordinaryItem(block, seq);
        break;
      case 1:
        newerItem(block, seq, false);
        break;
      case 2:
        streetItem(block, seq);
        break;
      default:
        newerItem(block, seq, true);
        break;
    }
    if (n % 16 == 15) navigation(block, seq);  // recommendation blocks between the items
    // Each item is flushed at once so the loop condition sees the current GBK size.
    flush();
  }
  footer(block);
  flush();
  return gbk;
}

}  // namespace tessaly::bench
