/*
 * Builds the sandbox's demo catalogue of five shops, their items, SKUs and pictures from the fixed
 * plan tables, with GBK text throughout. CatalogueBuilder walks the shop plans in order, gives
 * each shop three categories and then calls addItem once per planned item with a running index g
 * across all shops. Item values come from mixBits of g plus a salt, and rare cases come from g
 * modulo small numbers. Every picture address goes through picture(), which records it in the
 * catalogue's picture list as well. addBulkShop can then clone shop 1's items into a sixth shop.
 */
#include "catalogue.h"

#include <array>
#include <cstdio>

#include "sandbox_text.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// An id paired with its UTF-8 display name; it is used for product cids, colours and sizes.
struct NamedId {
  const char* id;
  const char* name;  // UTF-8, turned into GBK when the catalogue is built
};

// One shop's plan: paddingBytes is copied onto the shop, sizes decides whether size properties and
// per-size SKUs are made, and one of the four products is picked per item.
struct ShopPlan {
  const char* name;
  PageLayout layout;
  bool mall;
  int itemCount;
  std::size_t paddingBytes;
  bool sizes;
  std::array<NamedId, 4> products;  // cid and product word
};

// Shop numbers are index plus one, and item ids embed number*1000 + k, so itemCount must stay
// below 1000 for ids to remain unique.
const ShopPlan kShopPlans[] = {
    {"雅韵女装小铺",
     PageLayout::permalink,
     false,
     40,
     0,
     true,
     {{{"50010850", "连衣裙"},
       {"50000671", "雪纺衫"},
       {"50010167", "半身裙"},
       {"50013194", "毛呢外套"}}}},
    {"潮流男装天猫店",
     PageLayout::itemName,
     true,
     40,
     0,
     true,
     {{{"50011123", "衬衫"}, {"50010158", "夹克"}, {"3035", "休闲裤"}, {"50000436", "T恤"}}}},
    {"居家百货店铺街",
     PageLayout::shopStreet,
     false,
     40,
     0,
     false,
     {{{"50016348", "保温杯"},
       {"50008779", "床品四件套"},
       {"50016434", "收纳盒"},
       {"50001865", "抱枕"}}}},
    {"数码配件专营店",
     PageLayout::itemNameWide,
     true,
     40,
     0,
     false,
     {{{"50024094", "手机壳"},
       {"50008482", "数据线"},
       {"50008090", "移动电源"},
       {"50005050", "蓝牙耳机"}}}},
    {"户外运动大店",
     PageLayout::permalink,
     false,
     24,
     530000,
     true,
     {{{"50012043", "登山鞋"},
       {"50014785", "冲锋衣"},
       {"50014822", "帐篷"},
       {"50012010", "双肩背包"}}}},
};

const char* const kCategoryNames[] = {"新品上市", "热销推荐", "特价专区"};
const char* const kStyles[] = {"2013新款", "韩版", "修身", "百搭", "包邮",
                               "特价",     "正品", "加厚", "清新", "简约"};
const NamedId kColours[] = {{"28320", "白色"},  {"28341", "黑色"},     {"28326", "红色"},
                            {"28338", "蓝色"},  {"3232483", "军绿色"}, {"28332", "浅灰色"},
                            {"28335", "粉红色"}};
const NamedId kSizes[] = {{"28314", "S"}, {"28315", "M"}, {"28316", "L"}, {"28317", "XL"}};
const std::array<std::array<const char*, 2>, 5> kPlaces = {
    {{"浙江", "杭州"}, {"广东", "广州"}, {"上海", "上海"}, {"江苏", "苏州"}, {"福建", "泉州"}}};

const std::string& gbk(const char* utf8) { return gbkLiteral(utf8); }

// Splits cents into whole units and a two-digit remainder, e.g. 1905 gives "19.05".
std::string money(std::uint64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(cents / 100),
                static_cast<unsigned long long>(cents % 100));
  return text;
}

// Each field is cut from r by a different divisor; the day is kept to 1..28 so it is valid in any
// month. For example, r = 13 gives month 2, day 2 and time 00:00:00.
std::string dateTime(std::uint64_t r, int year) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year,
                static_cast<int>(r % 12 + 1), static_cast<int>(r / 12 % 28 + 1),
                static_cast<int>(r / 400 % 24), static_cast<int>(r / 9600 % 60),
                static_cast<int>(r / 576000 % 60));
  return text;
}

// Any kind other than png, gif or bmp gets "jpg", including jpeg, missing and empty.
const char* extensionOf(CataloguePicture::Kind kind) {
  switch (kind) {
    case CataloguePicture::Kind::png:
      return "png";
    case CataloguePicture::Kind::gif:
      return "gif";
    case CataloguePicture::Kind::bmp:
      return "bmp";
    default:
      return "jpg";
  }
}

// build() moves the catalogue out, so each builder gives one catalogue; buildDemoCatalogue uses a
// fresh temporary each time.
class CatalogueBuilder {
 public:
  Catalogue build() {
    // g counts items across all shops, so reordering the plans changes every later item's draws
    // and special cases.
    int global = 0;
    for (int s = 0; s < static_cast<int>(std::size(kShopPlans)); ++s) {
      const ShopPlan& plan = kShopPlans[s];
      CatalogueShop shop;
      shop.number = s + 1;
      shop.name = gbk(plan.name);
      shop.layout = plan.layout;
      shop.paddingBytes = plan.paddingBytes;
      // Category ids are shop number*100 plus 1..3, e.g. shop 2 gets 201, 202 and 203.
      for (int c = 0; c < 3; ++c)
        shop.categories.push_back({shop.number * 100 + c + 1, gbk(kCategoryNames[c])});
      for (int k = 1; k <= plan.itemCount; ++k) addItem(plan, shop, k, global++);
      m_catalogue.shops.push_back(std::move(shop));
    }
    return std::move(m_catalogue);
  }

 private:
  // The index stored is the list size before the push, so it equals the picture's position. The
  // returned address keeps the {{PORT}} placeholder unfilled.
  std::string picture(const std::string& path, CataloguePicture::Kind kind) {
    m_catalogue.pictures.push_back({path, kind, static_cast<int>(m_catalogue.pictures.size())});
    return "http://img.localhost:{{PORT}}" + path;
  }

  void addItem(const ShopPlan& plan, const CatalogueShop& shop, int k, int g) {
    // Each salt is a separate draw for this item; a repeated salt gives the same value, which is
    // how state and city below come from the same place pair.
    auto r = [g](std::uint64_t salt) {
      return mixBits(static_cast<std::uint64_t>(g) * 1000003ULL + salt);
    };
    CatalogueItem item;
    // E.g. shop 2, item 7 gives 610000002007.
    item.numIid =
        std::to_string(610000000000ULL + static_cast<std::uint64_t>(shop.number) * 1000 + k);
    item.shop = shop.number;
    item.category = shop.categories[static_cast<std::size_t>(k - 1) % 3].id;
    item.mall = plan.mall;
    const NamedId& product = plan.products[r(1) % 4];
    item.title = gbk(kStyles[r(2) % 10]) + " " + gbk(kStyles[r(3) % 10]) + " " + gbk(product.name) +
                 " " + gbk("第") + std::to_string(k) + gbk("款");
    // These cases put &, /, * and | into some titles.
    if (g % 17 == 5) item.title += gbk(" 买一送一&赠品");
    if (g % 19 == 7) item.title += gbk(" 1.5米/套");
    if (g % 23 == 3) item.title += gbk(" *限时*特价|热卖");
    item.cid = product.id;
    item.sellerCids = "," + std::to_string(item.category) + ",";
    item.state = gbk(kPlaces[r(4) % 5][0]);
    item.city = gbk(kPlaces[r(4) % 5][1]);
    const std::uint64_t cents = 1900 + r(5) % 40000;
    item.price = money(cents);
    item.num = std::to_string(50 + r(6) % 950);
    item.validThru = r(7) % 2 ? "14" : "7";
    // g % 9 == 4 leaves the payer empty, and otherwise odd g is seller and even g is buyer. Only
    // "seller" gets zero fees; an empty payer is charged like buyer.
    item.freightPayer = g % 9 == 4 ? "" : (g % 2 ? "seller" : "buyer");
    const bool sellerPays = item.freightPayer == "seller";
    item.postFee = sellerPays ? "0.00" : "10.00";
    item.expressFee = sellerPays ? "0.00" : "15.00";
    item.emsFee = sellerPays ? "0.00" : "25.00";
    item.listTime = dateTime(r(8), 2013);
    item.modified = dateTime(r(9), 2014);
    item.approveStatus = g % 10 == 9 ? "instock" : "onsale";
    item.hasWarranty = g % 4 == 0 ? "true" : "false";
    if (g % 6 == 3) {
      item.inputPids = "20000";
      item.inputStr = gbk("自主品牌");
    }
    char outer[16];
    std::snprintf(outer, sizeof outer, "HH-%04d", g + 1);
    item.outerId = outer;
    addPropsAndSkus(plan, item, g, cents, r(10), r(11));
    addPictures(item, g, r(12));
    item.desc = description(item, g);
    m_catalogue.items.push_back(std::move(item));
  }

  void addPropsAndSkus(const ShopPlan& plan, CatalogueItem& item, int g, std::uint64_t cents,
                       std::uint64_t r1, std::uint64_t r2) {
    item.props = "20000:3275069";
    // Items with g % 7 == 0 keep only this property and get no SKUs, property alias or property
    // pictures.
    if (g % 7 == 0) return;  // an item without sale properties
    // One to three colours are taken two apart, modulo the seven colours, so the picks never
    // repeat.
    const std::size_t colourCount = 1 + r1 % 3;
    // Zero to two sizes, starting at index 0 or 1, so s plus the offset never passes the last of
    // the four sizes.
    const std::size_t sizeCount = plan.sizes ? r2 % 3 : 0;
    std::vector<const NamedId*> colours;
    for (std::size_t c = 0; c < colourCount; ++c)
      colours.push_back(&kColours[(r1 / 3 + c * 2) % std::size(kColours)]);
    for (const NamedId* colour : colours) item.props += std::string(";1627207:") + colour->id;
    for (std::size_t s = 0; s < sizeCount; ++s)
      item.props += std::string(";20509:") + kSizes[s + r2 / 3 % 2].id;
    int j = 0;
    for (const NamedId* colour : colours) {
      // With no sizes the loop still runs once, giving one SKU per colour.
      for (std::size_t s = 0; s < std::max<std::size_t>(sizeCount, 1); ++s) {
        CatalogueSku sku;
        // The last six digits of the item id times ten plus j; j reaches at most 5 (three colours
        // by two sizes). E.g. 610000002007 gives 3000020070 + j.
        sku.skuId = std::to_string(3000000000ULL + std::stoull(item.numIid) % 1000000 * 10 +
                                   static_cast<unsigned>(j));
        // Each size step adds 5.00 to the item price.
        sku.price = money(cents + s * 500);
        sku.quantity = std::to_string(5 + mixBits(r2 + static_cast<unsigned>(j)) % 100);
        // Only even-numbered SKUs get an outer id; substr(8) of the twelve-digit id keeps the last
        // four digits, e.g. "2007".
        if (j % 2 == 0) sku.outerId = "SKU" + item.numIid.substr(8) + "-" + std::to_string(j);
        sku.properties = std::string("1627207:") + colour->id;
        if (sizeCount > 0) sku.properties += std::string(";20509:") + kSizes[s + r2 / 3 % 2].id;
        item.skus.push_back(std::move(sku));
        ++j;
      }
    }
    if (g % 3 == 0)
      item.propertyAlias =
          std::string("1627207:") + colours[0]->id + ":" + gbk("米") + gbk(colours[0]->name);
    // Property pictures are made unless g % 3 == 1: png for odd g, jpeg for even g.
    if (g % 3 != 1) {
      for (const NamedId* colour : colours) {
        const auto kind = g % 2 ? CataloguePicture::Kind::png : CataloguePicture::Kind::jpeg;
        const std::string path =
            "/taobao/p/" + item.numIid + "_" + colour->id + "." + extensionOf(kind);
        item.propImages.push_back({picture(path, kind), std::string("1627207:") + colour->id});
      }
    }
  }

  void addPictures(CatalogueItem& item, int g, std::uint64_t r) {
    // Three to six pictures, whose kinds cycle through the first four Kind values by g + j.
    const std::size_t count = 3 + r % 4;
    for (std::size_t j = 0; j < count; ++j) {
      auto kind = static_cast<CataloguePicture::Kind>((static_cast<std::size_t>(g) + j) % 4);
      std::string path =
          "/taobao/i1/" + item.numIid + "_" + std::to_string(j + 1) + "." + extensionOf(kind);
      // Only the last picture can be swapped; the missing case is tested first, so it wins when
      // both match.
      if (j + 1 == count && g % 29 == 11) {
        kind = CataloguePicture::Kind::missing;
        path = "/taobao/i1/missing_" + item.numIid + ".jpg";
      } else if (j + 1 == count && g % 31 == 13) {
        kind = CataloguePicture::Kind::empty;
        path = "/taobao/i1/empty_" + item.numIid + ".jpg";
      }
      item.itemImages.push_back(picture(path, kind));
    }
  }

  // The description HTML has the title, fixed text, two pictures, one extra picture case chosen by
  // g % 5, and optionally a missing and an empty picture. Every address in it is recorded through
  // picture().
  std::string description(const CatalogueItem& item, int g) {
    const std::string base = "/taobao/desc/" + item.numIid;
    std::string html = "<p><span style=\"font-size:14px\">" + item.title + "</span></p>\r\n";
    html += gbk("<p>面料：优质棉,做工精细,尺码标准&nbsp;欢迎选购。</p>\r\n");
    html += "<p><img src=\"" + picture(base + "_1.jpg", CataloguePicture::Kind::jpeg) +
            "\" align=\"absmiddle\"></p>\r\n";
    html += "<p><IMG align=\"absmiddle\" src=\"" +
            picture(base + "_2.png", CataloguePicture::Kind::png) + "\"></p>\r\n";
    switch (g % 5) {
      case 1:  // outside the marketplace's picture space
        html += "<p><img src=\"" +
                picture("/outside/" + item.numIid + "_ad.gif", CataloguePicture::Kind::gif) +
                "\"></p>\r\n";
        break;
      case 2:  // Chinese characters in the address
        html += "<p><img src=\"" +
                picture(base + gbk("_细节图.jpg"), CataloguePicture::Kind::jpeg) + "\"></p>\r\n";
        break;
      case 3:  // an ampersand written as &amp; in the address
        html += "<p><img src=\"" + picture(base + "_q.jpg", CataloguePicture::Kind::jpeg) +
                "?w=750&amp;h=500\"></p>\r\n";
        break;
      case 4:
        html += "<table background=\"" + picture(base + "_bg.gif", CataloguePicture::Kind::gif) +
                "\" width=\"750\"><tr><td>" + gbk("品质保证") + "</td></tr></table>\r\n";
        break;
      default:
        html += "<p><img src=\"" + picture(base + "_3.bmp", CataloguePicture::Kind::bmp) +
                "\"></p>\r\n";
    }
    if (g % 11 == 6)
      html +=
          "<p><img src=\"" +
          picture("/taobao/desc/missing_" + item.numIid + ".jpg", CataloguePicture::Kind::missing) +
          "\"></p>\r\n";
    if (g % 13 == 8)
      html += "<p><img src=\"" +
              picture("/taobao/desc/empty_" + item.numIid + ".jpg", CataloguePicture::Kind::empty) +
              "\"></p>\r\n";
    return html;
  }

  Catalogue m_catalogue;
};

}  // namespace

// Linear scan that returns the first match, or nullptr.
const CatalogueItem* Catalogue::findItem(const std::string& numIid) const {
  for (const CatalogueItem& item : items)
    if (item.numIid == numIid) return &item;
  return nullptr;
}

const CatalogueShop* Catalogue::findShop(int number) const {
  for (const CatalogueShop& shop : shops)
    if (shop.number == number) return &shop;
  return nullptr;
}

// The pointers point into items and become invalid once items reallocates.
std::vector<const CatalogueItem*> Catalogue::itemsOfShop(int shop) const {
  std::vector<const CatalogueItem*> found;
  for (const CatalogueItem& item : items)
    if (item.shop == shop) found.push_back(&item);
  return found;
}

Catalogue buildDemoCatalogue() { return CatalogueBuilder().build(); }

// Does nothing if shop 1 is absent, has no items, or itemCount is not positive. A second call adds
// another shop numbered 6 with the same ids, and findShop(6) returns the first of them.
void addBulkShop(Catalogue& catalogue, int itemCount) {
  const CatalogueShop* first = catalogue.findShop(1);
  const std::vector<const CatalogueItem*> models = catalogue.itemsOfShop(1);
  if (first == nullptr || models.empty() || itemCount <= 0) return;
  // The shop is copied before the push_back below, since that can invalidate first.
  CatalogueShop shop = *first;
  shop.number = 6;
  shop.name += "6";
  for (std::size_t c = 0; c < shop.categories.size(); ++c)
    shop.categories[c].id = 600 + static_cast<int>(c) + 1;
  std::vector<CatalogueItem> items;
  items.reserve(static_cast<std::size_t>(itemCount));
  // Items cycle through shop 1's items with ids 620000000000 + k; copied picture addresses are not
  // recorded again.
  for (int k = 1; k <= itemCount; ++k) {
    CatalogueItem item = *models[static_cast<std::size_t>(k - 1) % models.size()];
    item.numIid = std::to_string(620000000000ULL + static_cast<std::uint64_t>(k));
    item.shop = shop.number;
    item.category = shop.categories[static_cast<std::size_t>(k - 1) % shop.categories.size()].id;
    items.push_back(std::move(item));
  }
  catalogue.shops.push_back(std::move(shop));
  // The new items are appended only after all copies are made, because inserting can reallocate
  // items and invalidate the pointers in models.
  catalogue.items.insert(catalogue.items.end(), items.begin(), items.end());
}

}  // namespace tessaly
