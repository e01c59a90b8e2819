#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "copy/copy_options.h"
#include "copy/picture_file_sink.h"
#include "copy/picture_log.h"
#include "copy/run_scope.h"
#include "net/net_result.h"
#include "net/transfer_set.h"
#include "text/clock.h"
#include "text/regex_matcher.h"

namespace tessaly {

class XmlDocument;

// A plain blocking GET: the body bytes, or why none came.
using PictureDownload = BlockingDownload;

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

// Whether bytes are a picture by their first bytes: a type
// detectPictureType recognises, except for the two texts its table takes
// for pictures, a web page opening with a document-type declaration ("jpg")
// and a text opening with a line feed ("pcx", whose real files carry a
// version and an encoding byte next).
bool isPicture(std::string_view firstBytes);

// Why bytes are no picture, for logs and reports: "not a picture: starts
// with " and the first bytes, as text up to the first blank, ">" or byte
// that is not printable ASCII, in hex when there is no such text ("<html",
// "1F8B0800000000000003").
std::string notAPictureReason(std::string_view firstBytes);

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

// How the description's pictures are fetched (the user's options).
struct DescriptionPictureOptions {
  bool taobaoPicturesOnly = false;
  PictureFailureMode failureMode = PictureFailureMode::keep;
};

// Stores the pictures of one item as files of the data package and records
// where they are: description pictures (folder named after the title,
// addresses in the description rewritten), main pictures and sale-property
// pictures (".tbi" files listed in the picture text). One per worker.
//
// The pictures of a call are fetched at the same time through the worker's
// transfer set, each body streamed into its file; the log lines, files,
// failures and texts are those of fetching them one after the other, and
// the log lines come in that order (see PictureLog). While the run is
// paused no new transfer starts; after a Stop nothing more is downloaded,
// written or logged and the calls return false.
//
// A picture that cannot be written gets a log line with its path and the
// reason, and the item's texts keep no reference to the missing file (a
// description keeps the remote address, the picture text leaves the entry
// out). An empty main or sale-property picture is still written and listed
// but gets a log line too. Both are kept as failures of the item until
// takeFailures() is called.
class ItemImages {
 public:
  ItemImages(RunScope& scope, const Clock& clock, std::unique_ptr<TransferSet> transfers);
  ~ItemImages();

  // Every picture of an item at once: the description's when `description`
  // is given, the main and the sale-property pictures; as the three calls
  // below one after the other would leave them.
  bool allPictures(std::string& desc, std::string& picture, const PictureItem& item,
                   const XmlDocument& answer, PackageFormat format,
                   const std::filesystem::path& packageFolder, const PictureStep& step,
                   std::optional<DescriptionPictureOptions> description);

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
  // The picture files put in place since the last call.
  std::vector<std::filesystem::path> takeWrittenPictures();

  // Creates the folder for a title's description pictures inside
  // `packageFolder`. When the file system refuses the whole name (too long
  // for it), the name is cut on whole GBK characters to shorter and shorter
  // lengths, each with a short hash of the whole name added so two long
  // titles sharing a start keep apart. The folder made, or nothing with the
  // reason the last attempt failed.
  static std::optional<std::filesystem::path> makeDescPictureFolder(
      const std::filesystem::path& packageFolder, std::string_view title, std::string& reason,
      FailureKind& kind);

  // A 32-digit name not handed out before in this run: MD5 of the
  // millisecond timestamp, the title and the item id. When that name was
  // already given out in this run the clock is read again; if it shows the
  // same millisecond, a running number is added to the hashed text.
  std::string pictureName(const PictureItem& item);

  // The folder a title's description pictures go into: the title without
  // "/", "\" and ".", made a name by the same rule on every platform
  // (portableFolderName).
  static std::string descPictureFolder(std::string_view title);

 private:
  class Batch;
  class DescriptionPass;
  class ListPass;

  // Queues the description's two passes; the second looks at the
  // description as the first left it, so it starts when the first ends.
  void startDescription(Batch& batch, std::string& desc, const PictureItem& item,
                        const std::filesystem::path& packageFolder, const PictureStep& step,
                        DescriptionPictureOptions options);
  bool listPictures(bool mainList, std::string& picture, const PictureItem& item,
                    const XmlDocument& answer, PackageFormat format,
                    const std::filesystem::path& packageFolder, const PictureStep& step);
  // Runs the transfers of `batch` to their end; false after a Stop.
  bool finish(Batch& batch);
  std::string contentAddress(std::string_view address);
  // Puts a picture's file in place; false after a failure, which is logged
  // and kept in `slot`.
  bool place(PictureLog& log, PictureLog::SlotRef slot, PictureFileSink& file,
             const std::string& address);
  void fail(PictureLog& log, PictureLog::SlotRef slot, PictureFailure failure);

  RunScope& m_scope;
  const Clock& m_clock;
  std::unique_ptr<TransferSet> m_transfers;
  RegexMatcher m_descMatcher;
  RegexMatcher m_chineseMatcher;
  std::vector<PictureFailure> m_failures;
  std::vector<std::filesystem::path> m_written;
};

}  // namespace tessaly
