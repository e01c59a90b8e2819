#pragma once

#include <string>
#include <vector>

#include "collect/page_layout.h"

namespace tessaly {

// The deterministic demo catalogue. Texts are GBK; every address holds the
// placeholder {{PORT}}, which the server replaces by its port when serving.

struct CatalogueSku {
  std::string skuId;
  std::string price;
  std::string quantity;
  std::string outerId;  // may be empty
  std::string properties;
};

struct CataloguePropImage {
  std::string url;
  std::string properties;
};

struct CatalogueItem {
  std::string numIid;
  int shop = 0;       // 1-based shop number
  int category = 0;   // shop category id (the scid / catId of the shop's pages)
  bool mall = false;  // item page lives on the mall's detail host
  std::string title;
  std::string cid;
  std::string sellerCids;
  std::string state;
  std::string city;
  std::string price;
  std::string num;
  std::string validThru;
  std::string freightPayer;
  std::string postFee;
  std::string expressFee;
  std::string emsFee;
  std::string listTime;
  std::string modified;
  std::string props;
  std::string approveStatus;
  std::string hasWarranty;
  std::string inputPids;
  std::string inputStr;
  std::string outerId;
  std::string propertyAlias;
  std::string desc;  // HTML, not yet escaped for XML
  std::vector<std::string> itemImages;
  std::vector<CataloguePropImage> propImages;
  std::vector<CatalogueSku> skus;
};

struct CatalogueCategory {
  int id = 0;
  std::string name;
};

struct CatalogueShop {
  int number = 0;  // host shopN.localhost
  std::string name;
  PageLayout layout = PageLayout::permalink;  // of its result pages, page info included
  int pageSize = 12;
  std::size_t paddingBytes = 0;  // filler before the result list
  std::vector<CatalogueCategory> categories;
};

struct CataloguePicture {
  std::string path;  // path on the picture host, GBK
  enum class Kind { jpeg, png, gif, bmp, empty, missing } kind = Kind::jpeg;
  int seed = 0;  // varies the picture's colours
};

struct Catalogue {
  std::vector<CatalogueShop> shops;
  std::vector<CatalogueItem> items;
  std::vector<CataloguePicture> pictures;

  const CatalogueItem* findItem(const std::string& numIid) const;
  const CatalogueShop* findShop(int number) const;
  std::vector<const CatalogueItem*> itemsOfShop(int shop) const;
};

// 5 shops (one per result-page layout, the fifth with pages over 512000
// bytes), 184 items with SKUs, 3 to 6 main pictures each and descriptions
// with pictures on and off the marketplace's picture space.
Catalogue buildDemoCatalogue();

// Adds shop 6 in shop 1's layout with `itemCount` items: shop 1's items
// repeated under ids 620000000001 upwards, spread over categories 601 to 603.
void addBulkShop(Catalogue& catalogue, int itemCount);

}  // namespace tessaly
