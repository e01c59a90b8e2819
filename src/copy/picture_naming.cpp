#include "copy/picture_naming.h"

#include <charconv>
#include <system_error>

#include "api/md5_hex.h"
#include "api/timestamp_text.h"
#include "copy/package_paths.h"
#include "copy/run_scope.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

// The longest folder name tried first, in GBK bytes, and the shortest
// before giving up. File systems commonly take 255 bytes per name; a GBK
// name grows by half in UTF-8.
constexpr std::size_t kLongestFolderName = 160;
constexpr std::size_t kShortestFolderName = 20;

// The first whole GBK characters of `text` that fit in `limit` bytes.
std::string cutOnWholeCharacters(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + gbkCharLength(text, end);
    if (next > limit) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

}  // namespace

std::string descPictureFolder(std::string_view title) {
  std::string folder = replaceGbk(title, "/", "");
  folder = replaceGbk(folder, "\\", "");
  folder = replaceGbk(folder, ".", "");
  return portableFolderName(folder);
}

std::string pictureName(const Clock& clock, PictureNames& names, const PictureItem& item) {
  std::string previousStamp;
  for (int attempt = 0;; ++attempt) {
    const std::string stamp = timestampText(clock, false);
    std::string hashed = stamp;
    hashed.append(item.title);
    hashed.append(item.numId);
    if (attempt > 0 && stamp == previousStamp) hashed += "#" + std::to_string(attempt);
    std::string name = md5Hex(hashed);
    long long stampValue = 0;
    std::from_chars(stamp.data(), stamp.data() + stamp.size(), stampValue);
    if (names.claim(stampValue, name)) return name;
    previousStamp = stamp;
  }
}

Result<std::filesystem::path> makeDescPictureFolder(const std::filesystem::path& packageFolder,
                                                    std::string_view title) {
  const std::string whole = descPictureFolder(title);
  std::string name = whole;
  const std::string mark = "_" + md5Hex(whole, true);
  for (std::size_t limit = kLongestFolderName;; limit /= 2) {
    const std::filesystem::path folder = packageFolder / pathFromGbk(name);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return folder;
    // Only a name the file system finds too long is worth shortening.
    if (error != std::errc::filename_too_long || limit < kShortestFolderName) {
      return Failure{fileFailureKind(error), gbkFromPath(packageFolder / pathFromGbk(whole)),
                     utf8ToGbk(error ? error.message() : "not a folder")};
    }
    name = cutOnWholeCharacters(whole, limit - mark.size()) + mark;
  }
}

}  // namespace tessaly
