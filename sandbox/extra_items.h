#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue.h"

namespace tessaly {

// Items loaded from a folder: every NUM_IID.xml is the gateway's whole answer
// for that item id (UTF-8 bytes, {{PORT}} replaced when served); files under
// pictures/ are served on the picture host as /extra/FILE.
struct ExtraItems {
  std::map<std::string, std::string> answers;   // by item id
  std::vector<CatalogueItem> items;             // id, title and price, for the item pages
  std::map<std::string, std::string> pictures;  // "/extra/NAME" -> bytes
};

// False with a reason in `error` when the folder or one of its files cannot
// be read, or a file is not an item answer.
bool loadExtraItems(const std::filesystem::path& folder, ExtraItems& extra, std::string& error);

}  // namespace tessaly
