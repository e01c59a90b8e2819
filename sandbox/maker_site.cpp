/*
 * Builds the maker's files as text. credentialFile writes an XML list of app keys and secrets, and
 * the news and help pages wrap GBK bodies in one HTML frame. Literal page text is converted from
 * UTF-8 with gbkLiteral, while link addresses are appended unconverted, and the help page leaves
 * {{PORT}} in each address.
 */
#include "maker_site.h"

#include "sandbox_text.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

const std::string& gbk(const char* utf8) { return gbkLiteral(utf8); }

// Declares charset gbk, so the body must already be GBK bytes; only the title is converted here.
std::string page(const char* titleUtf8, const std::string& body) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>" + gbk(titleUtf8) +
         "</title>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

// The address is written unescaped, both as the target and as the text.
std::string link(const std::string& address) {
  return "<li><a href=\"" + address + "\">" + address + "</a></li>\n";
}

}  // namespace

std::string credentialFile(const std::vector<SandboxCredential>& credentials) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<apps>\n";
  for (const SandboxCredential& credential : credentials) {
    // Key and secret are escaped, so any character in them stays literal inside the attribute.
    x += "  <app appkey=\"" + escapeMarkup(credential.appKey) + "\" appsecret=\"" +
         escapeMarkup(credential.appSecret) + "\" />\n";
  }
  x += "</apps>\n";
  return x;
}

std::string newsPage() {
  return page("Tessaly 新闻",
              gbk("<h3>最新动态</h3>\n<ul>\n"
                  "<li>2013-05-01 Tessaly V3.08 发布：支持淘宝助理4.x和5.x数据包。</li>\n"
                  "<li>2013-04-20 店铺采集支持新版旺铺页面。</li>\n"
                  "<li>2013-04-02 描述图片下载失败时可选择保持、删除或重新下载。</li>\n"
                  "</ul>\n"));
}

std::string helpPage(const Catalogue& catalogue) {
  std::string body =
      gbk("<h3>使用说明</h3>\n<p>1、单个采集：输入宝贝地址，点击“添加到列表”。</p>\n"
          "<p>2、列表采集：输入店铺分类地址。</p>\n<p>3、店铺采集：输入店铺首页地址。</p>\n"
          "<p>4、点击“生成数据包”，在保存路径下得到CSV文件和图片。</p>\n<h3>示例地址</h3>\n<ul>\n");
  // Only the first catalogue item gets a sample link; with no items, the list holds shop links
  // only.
  if (!catalogue.items.empty()) {
    const CatalogueItem& item = catalogue.items.front();
    body += link("http://item.localhost:{{PORT}}/item.htm?id=" + item.numIid);
  }
  for (const CatalogueShop& shop : catalogue.shops) {
    const std::string host = "http://shop" + std::to_string(shop.number) + ".localhost:{{PORT}}";
    body += link(host + "/?spm=2013.1.1000126.21.RMDUSH");
    // Only shop number 1 that has a category gets the list-page examples, all built from its first
    // category id.
    if (shop.number == 1 && !shop.categories.empty()) {
      const std::string id = std::to_string(shop.categories.front().id);
      body += link(host + "/search.htm?search=y&scid=" + id + "&orderType=hotsell");
      body += link(host + "/search.htm?search=y&catId=" + id + "&viewType=grid");
      body += link(host + "/category-" + id + ".htm");
      body += link(host + "/search.htm?searcy_type=item&keyword=&pageNum=");
    }
  }
  body += "</ul>\n";
  return page("Tessaly 使用帮助", body);
}

}  // namespace tessaly
