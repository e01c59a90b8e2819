#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shared/item_list.h"
#include "shared/list_file_text.h"

namespace tessaly {

// Reading and writing the item list file (its layout: shared/list_file_text.h).

// The rows of a list file text. Lines end in "\r\n" or "\n"; a line that does
// not split into exactly four parts at "||" (an empty line, three or five
// parts) is skipped.
std::vector<ItemListRow> parseListFile(std::string_view text);

struct ListFileResult {
  bool ok = false;
  std::vector<ItemListRow> rows;  // what an import read
  std::string error;              // why it failed, in the system's words (GBK)
};

// Writes the list file whole or not at all: a temporary file beside it, then
// a rename over the old one. A failure leaves the old file as it was.
ListFileResult exportListFile(const std::filesystem::path& path,
                              const std::vector<ItemListRow>& rows);

// Reads a list file. A file that cannot be read gives ok == false and the reason.
ListFileResult importListFile(const std::filesystem::path& path);

}  // namespace tessaly
