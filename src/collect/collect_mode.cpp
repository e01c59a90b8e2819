#include "collect/collect_mode.h"

#include "text/code_page.h"

namespace tessaly {

namespace {

// The text of `mode` among the three, in the order single item, list, shop;
// empty when no mode is chosen.
const std::string& textOfMode(CollectMode mode, const std::string& item, const std::string& list,
                              const std::string& shop) {
  static const std::string none;
  switch (mode) {
    case CollectMode::singleItem:
      return item;
    case CollectMode::list:
      return list;
    case CollectMode::shop:
      return shop;
    case CollectMode::none:
      break;
  }
  return none;
}

}  // namespace

std::string collectModeText(CollectMode mode) {
  static const std::string item = utf8ToGbk("单品");
  static const std::string list = utf8ToGbk("列表");
  static const std::string shop = utf8ToGbk("店铺");
  return textOfMode(mode, item, list, shop);
}

std::string collectModePrompt(CollectMode mode) {
  static const std::string item = utf8ToGbk("请输入宝贝地址");
  static const std::string list = utf8ToGbk("请输入列表地址");
  static const std::string shop = utf8ToGbk("请输入店铺地址");
  return textOfMode(mode, item, list, shop);
}

}  // namespace tessaly
