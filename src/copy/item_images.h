#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "copy/copy_options.h"
#include "copy/run_scope.h"
#include "net/net_result.h"
#include "text/clock.h"
#include "text/regex_matcher.h"

namespace tessaly {

class XmlDocument;

// A plain blocking GET: the body bytes, or why none came.
using PictureDownload = std::function<NetResult(std::string_view address, std::stop_token)>;

// The picture download of the network layer.
PictureDownload networkPictureDownload();

// The file type of picture bytes by their first bytes: "jpg", "tga", "gif",
// "png", "bmp", "pcx", "tiff", "ico", "cur", "iff" or "ani"; for anything
// else (empty bytes too) the text "你杯具了 无法识别 特征码:" followed by
// the first ten bytes in upper-case hex. GBK.
std::string detectPictureType(std::string_view bytes);

// The extension a description picture file gets: detectPictureType's answer
// when it recognised the type, else kUnknownPictureExtension. The message
// text never becomes part of a file name, since its colon cannot stand in a
// Windows file name.
std::string pictureFileExtension(std::string_view bytes);
inline constexpr std::string_view kUnknownPictureExtension = "bin";

// "http://" + address, everything matched regardless of ASCII letter case
// and on whole GBK characters, replaced by `to`.
std::string replaceIgnoringCase(std::string_view text, std::string_view from, std::string_view to);

// Which item row the pictures belong to, for the log lines.
struct PictureStep {
  int workerNumber = 0;
  int row = 0;
  int total = 0;
};

// The item whose pictures are stored.
struct PictureItem {
  std::string_view title;  // cleaned title
  std::string_view numId;
};

// A picture of an item that did not end up as a file: its address (empty
// when the file could not even be placed), the file it was meant for and
// why. GBK.
struct PictureFailure {
  std::string address;
  std::string path;
  std::string reason;

  friend bool operator==(const PictureFailure&, const PictureFailure&) = default;
};

// Stores the pictures of one item as files of the data package and records
// where they are: description pictures (folder named after the title,
// addresses in the description rewritten), main pictures and sale-property
// pictures (".tbi" files listed in the picture text). One per worker.
// Every download waits while the run is paused; after a Stop nothing more
// is downloaded, written or logged and the calls return false.
//
// A picture that cannot be written gets a log line with its path and the
// reason, and the item's texts keep no reference to the missing file (a
// description keeps the remote address, the picture text leaves the entry
// out). An empty main or sale-property picture is still written and listed
// but gets a log line too. Both are kept as failures of the item until
// takeFailures() is called.
class ItemImages {
 public:
  ItemImages(RunScope& scope, const Clock& clock, PictureDownload download);

  // Both passes over `desc`: IMG tags, then background attributes.
  bool descriptionPictures(std::string& desc, const PictureItem& item,
                           const std::filesystem::path& packageFolder, const PictureStep& step,
                           bool taobaoPicturesOnly, PictureFailureMode failureMode);
  // Sets `picture` to the main-picture entries.
  bool mainPictures(std::string& picture, const PictureItem& item, const XmlDocument& answer,
                    PackageFormat format, const std::filesystem::path& packageFolder,
                    const PictureStep& step);
  // Appends the sale-property entries to `picture`.
  bool propertyPictures(std::string& picture, const PictureItem& item, const XmlDocument& answer,
                        PackageFormat format, const std::filesystem::path& packageFolder,
                        const PictureStep& step);

  // The picture failures since the last call, in the order they happened.
  std::vector<PictureFailure> takeFailures();

  // Creates the folder for a title's description pictures inside
  // `packageFolder`. When the file system refuses the whole name (too long
  // for it), the name is cut on whole GBK characters to shorter and shorter
  // lengths, each with a short hash of the whole name added so two long
  // titles sharing a start keep apart. The folder made, or nothing with the
  // reason the last attempt failed.
  static std::optional<std::filesystem::path> makeDescPictureFolder(
      const std::filesystem::path& packageFolder, std::string_view title, std::string& reason);

  // A 32-digit name not handed out before in this run: MD5 of the
  // millisecond timestamp, the title and the item id. When that name was
  // already given out in this run the clock is read again; if it shows the
  // same millisecond, a running number is added to the hashed text.
  std::string pictureName(const PictureItem& item);

  // The folder a title's description pictures go into: the title without
  // "/", "\" and ".", with characters the platform cannot hold replaced.
  static std::string descPictureFolder(std::string_view title);

 private:
  bool descriptionPass(std::string_view pattern, std::string& desc, const PictureItem& item,
                       const std::filesystem::path& packageFolder, const PictureStep& step,
                       bool taobaoPicturesOnly, PictureFailureMode failureMode);
  bool listPictures(bool mainList, std::string& picture, const PictureItem& item,
                    const XmlDocument& answer, PackageFormat format,
                    const std::filesystem::path& packageFolder, const PictureStep& step);
  NetResult fetchPicture(const std::string& address);
  std::string contentAddress(std::string_view address);
  // Writes a picture file; false after a failure, which is logged and kept.
  bool writePicture(const std::filesystem::path& path, std::string_view bytes,
                    const std::string& address);
  void fail(PictureFailure failure);

  RunScope& m_scope;
  const Clock& m_clock;
  PictureDownload m_download;
  RegexMatcher m_descMatcher;
  RegexMatcher m_chineseMatcher;
  std::vector<PictureFailure> m_failures;
};

}  // namespace tessaly
