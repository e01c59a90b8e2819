#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "copy/item_images.h"
#include "xml/xml_document.h"

namespace tessaly::copy_testing {

// An item's description pictures alone, through ItemImages::allPictures:
// its answer lists no main or sale-property picture, so those passes only
// log their start and end (emptyListPassLines).
inline bool descriptionPicturesOnly(ItemImages& images, std::string& desc, const PictureItem& item,
                                    const std::filesystem::path& packageFolder,
                                    const PictureStep& step, bool taobaoPicturesOnly,
                                    PictureFailureMode failureMode) {
  std::string picture;
  return images.allPictures(desc, picture, item, XmlDocument{}, PackageFormat::assistant5,
                            packageFolder, step,
                            DescriptionPictureOptions{taobaoPicturesOnly, failureMode});
}

// An item's main and sale-property pictures, without its description's.
inline bool listPictures(ItemImages& images, std::string& picture, const PictureItem& item,
                         const XmlDocument& answer, PackageFormat format,
                         const std::filesystem::path& packageFolder, const PictureStep& step) {
  std::string desc;
  return images.allPictures(desc, picture, item, answer, format, packageFolder, step, std::nullopt);
}

// What the main and sale-property passes log for an answer without such
// pictures (UTF-8).
inline std::vector<std::string> emptyListPassLines(const PictureStep& step) {
  const std::string row = std::to_string(step.row) + "/" + std::to_string(step.total);
  return {"  开始下载 第：" + row + "  个宝贝   宝贝主图数据！",
          "  下载完毕 第：" + row + "  个宝贝   宝贝主图数据！",
          "  开始下载 第：" + row + "  个宝贝   销售属性图片数据！",
          "  下载完毕 第：" + row + "  个宝贝   销售属性图片数据！"};
}

}  // namespace tessaly::copy_testing
