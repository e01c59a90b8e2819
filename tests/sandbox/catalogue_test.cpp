#include "sandbox/catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "api/md5_hex.h"
#include "sandbox/item_answer.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

std::string fingerprint(const Catalogue& catalogue) {
  std::string all;
  for (const CatalogueItem& item : catalogue.items) all += itemAnswerXml(item);
  for (const CataloguePicture& picture : catalogue.pictures)
    all += picture.path + std::to_string(static_cast<int>(picture.kind)) +
           std::to_string(picture.seed);
  return md5Hex(all);
}

TEST(SandboxCatalogueTest, IsTheSameOnEveryBuild) {
  const Catalogue catalogue = buildDemoCatalogue();
  EXPECT_EQ(fingerprint(catalogue), fingerprint(buildDemoCatalogue()));
  // Pinned so that a change of the demo data (which end-to-end tests and the
  // README's demo rely on) is a deliberate one.
  EXPECT_EQ(fingerprint(catalogue), "1ddce74369982011291ed738e27da263");
  ASSERT_EQ(catalogue.items.size(), 184u);
  EXPECT_EQ(catalogue.items.front().numIid, "610000001001");
  EXPECT_EQ(gbkToUtf8(catalogue.items.front().title), "2013新款 百搭 雪纺衫 第1款");
  EXPECT_EQ(catalogue.items.back().numIid, "610000005024");
}

TEST(SandboxCatalogueTest, HoldsWhatTheCopyEngineMustMeet) {
  const Catalogue catalogue = buildDemoCatalogue();
  EXPECT_GE(catalogue.shops.size(), 3u);
  EXPECT_GE(catalogue.items.size(), 150u);
  std::set<std::string> ids;
  std::size_t withSkus = 0, withoutSkus = 0, mall = 0;
  for (const CatalogueItem& item : catalogue.items) {
    SCOPED_TRACE(item.numIid);
    EXPECT_TRUE(ids.insert(item.numIid).second);
    EXPECT_GE(item.itemImages.size(), 3u);
    EXPECT_LE(item.itemImages.size(), 6u);
    EXPECT_LE(item.skus.size(), 6u);
    EXPECT_NE(gbkToUtf8(item.title), item.title) << "a Chinese title";
    EXPECT_EQ(utf8ToGbk(gbkToUtf8(item.title)), item.title) << "valid GBK";
    EXPECT_NE(item.desc.find("<img src=\"http://img.localhost:{{PORT}}/taobao/desc/"),
              std::string::npos);
    (item.skus.empty() ? withoutSkus : withSkus)++;
    mall += item.mall;
  }
  EXPECT_GT(withSkus, 100u);
  EXPECT_GT(withoutSkus, 10u);
  EXPECT_GT(mall, 0u);
  EXPECT_LT(mall, catalogue.items.size());
}

// Each kind of description picture the copy engine treats on its own.
TEST(SandboxCatalogueTest, DescriptionsCoverEveryKindOfPictureAddress) {
  const Catalogue catalogue = buildDemoCatalogue();
  const char* const kinds[] = {
      "/outside/",               // off the marketplace's picture space
      "_q.jpg?w=750&amp;h=500",  // "&amp;" in the address
      "background=\"http://",    // a background attribute
      "/taobao/desc/missing_",   // answered with 404
      "/taobao/desc/empty_",     // answered with an empty body
  };
  for (const char* kind : kinds) {
    std::size_t found = 0;
    for (const CatalogueItem& item : catalogue.items)
      found += item.desc.find(kind) != std::string::npos;
    EXPECT_GE(found, 3u) << kind;
  }
  std::size_t chinese = 0;
  for (const CatalogueItem& item : catalogue.items)
    chinese += item.desc.find(utf8ToGbk("_细节图.jpg")) != std::string::npos;
  EXPECT_GE(chinese, 3u);
}

}  // namespace
}  // namespace tessaly
