#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shared/item_list.h"
#include "shared/list_file_text.h"
#include "shared/result.h"

namespace tessaly {

// Reading and writing the item list file (its layout: shared/list_file_text.h).

// A line of a list file that gives no row. A field holding "||" splits its
// line into more than four parts, and an id that is not all digits could not
// be copied: such lines are refused by number, never dropped unseen.
struct RefusedListLine {
  std::size_t lineNumber = 0;  // 1-based, every line of the file counted
  std::size_t fieldCount = 0;  // the parts "||" splits the line into
  // The id as the line holds it: the second field, or everything between
  // the name and the price when there are more than four parts (an id
  // holding "||"). Empty when there are fewer than four.
  std::string itemId;

  friend bool operator==(const RefusedListLine&, const RefusedListLine&) = default;
};

// What a list file text holds.
struct ListFileRows {
  std::vector<ItemListRow> rows;
  std::vector<RefusedListLine> refused;
};

// The rows of a list file text. Lines end in "\r\n" or "\n"; an empty line
// (or one of spaces only) is skipped. A line that splits into exactly four
// parts at "||" and whose id is all digits becomes a row; every other line
// is refused.
ListFileRows parseListFile(std::string_view text);

// What the user is told about refused lines (GBK), one text each: the first
// `shown` by line number and id ("第3行：宝贝ID“12||34”不是数字"), then one
// saying how many more there are.
std::vector<std::string> refusedListLineTexts(const std::vector<RefusedListLine>& refused,
                                              std::size_t shown);

// Writes the list file whole or not at all: a temporary file beside it, then
// a rename over the old one. A failure leaves the old file as it was; its
// detail is the whole message (GBK), naming the file and the system's words.
Result<void> exportListFile(const std::filesystem::path& path,
                            const std::vector<ItemListRow>& rows);

// Reads a list file: its rows and the lines it refused. A file that cannot
// be read fails, its detail the whole message as for exportListFile.
Result<ListFileRows> importListFile(const std::filesystem::path& path);

// Keeps the first row of every item id and removes the rows that repeat it;
// how many were removed.
std::size_t dropRepeatedIds(std::vector<ItemListRow>& rows);

}  // namespace tessaly
