#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shared/item_list.h"

namespace tessaly {

// The rows a worksheet of the workbook format can hold, the header included.
inline constexpr std::size_t kSpreadsheetMaxRows = 65536;

// The workbook bytes of an Excel 97-2003 file (BIFF8 in an OLE2 compound
// file): one sheet with the header row "宝贝名称", "宝贝价格", "宝贝地址" and
// then name, price and address of each row, every cell a text cell with the
// number format "@". Rows beyond what a sheet holds are left out; the id is
// never written.
std::string spreadsheetBytes(const std::vector<ItemListRow>& rows);

// Writes spreadsheetBytes(rows) to `path` whole or not at all. Returns an
// empty text on success, else why it failed (GBK).
std::string writeSpreadsheetFile(const std::filesystem::path& path,
                                 const std::vector<ItemListRow>& rows);

}  // namespace tessaly
