#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "shared/result.h"
#include "text/clock.h"

namespace tessaly {

class PictureNames;

// The item whose pictures are stored.
struct PictureItem {
  std::string_view title;  // cleaned title
  std::string_view numId;
};

// The folder a title's description pictures go into: the title without
// "/", "\" and ".", made a name by the same rule on every platform
// (portableFolderName).
std::string descPictureFolder(std::string_view title);

// Creates the folder for a title's description pictures inside
// `packageFolder`. When the file system refuses the whole name (too long
// for it), the name is cut on whole GBK characters to shorter and shorter
// lengths, each with a short hash of the whole name added so two long
// titles sharing a start keep apart. The folder made, or the failure of the
// last attempt, naming the folder of the whole title.
Result<std::filesystem::path> makeDescPictureFolder(const std::filesystem::path& packageFolder,
                                                    std::string_view title);

// A 32-digit name not handed out before in this run (`names`): MD5 of the
// millisecond timestamp, the title and the item id. When that name was
// already given out in this run the clock is read again; if it shows the
// same millisecond, a running number is added to the hashed text.
std::string pictureName(const Clock& clock, PictureNames& names, const PictureItem& item);

}  // namespace tessaly
