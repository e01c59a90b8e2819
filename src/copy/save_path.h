#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shared/result.h"
#include "text/clock.h"

namespace tessaly {

// Where a package goes and what it is called: the one rule the window's save
// dialog and the command line's -o both follow.

// The package file a chosen path names: ".csv" is added when its file name
// holds no "." at all (the save dialog's default extension), so
// "shop" is "shop.csv" and "shop.v2" stays as it is.
std::filesystem::path packageFileFor(const std::filesystem::path& chosen);

// The folder that holds the package file: the save path without its file
// name (empty for a bare file name).
std::filesystem::path saveFolder(const std::filesystem::path& savePath);
// The package file's name cut before its first ".": "shop1.v2.csv" gives
// "shop1".
std::filesystem::path saveBaseName(const std::filesystem::path& savePath);
// saveFolder / saveBaseName: the folder that receives the item pictures.
std::filesystem::path packageFolder(const std::filesystem::path& savePath);

// A save path in `folder` for a new package that says what it holds:
// `name` (GBK: the shop's name, the list file's; "宝贝数据包" when empty)
// made fit for a file name, "-", the clock's date ("2013-05-01") and ".csv".
// The name keeps at most 40 bytes of whole characters, and its dots become
// "_", as the picture folder is the name cut at its first dot. Where a
// package or a picture folder of that name is there already, "-2", "-3", ...
// follow the date, so a new package never lands on one made before.
std::filesystem::path newPackagePath(const std::filesystem::path& folder, std::string_view name,
                                     const Clock& clock);

// Whether a package can be saved at `savePath`. Refused: its file name has
// no base name, so the pictures would go into the package's own folder
// ("请检查文件名是否正确！"); the path, made absolute, holds a double quote
// or the quote marker "|*|", which the local picture addresses in the rows
// would carry; or its picture folder's name is taken by something that is
// no folder.
Result<void> checkSavePath(const std::filesystem::path& savePath);

}  // namespace tessaly
