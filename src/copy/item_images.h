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
#include "copy/picture_naming.h"
#include "copy/run_scope.h"
#include "net/net_result.h"
#include "net/transfer_set.h"
#include "text/clock.h"
#include "text/regex_matcher.h"

namespace tessaly {

class XmlDocument;

// A plain blocking GET: the body bytes, or why none came.
using PictureDownload = BlockingDownload;

// "http://" + address, everything matched regardless of ASCII letter case
// and on whole GBK characters, replaced by `to`.
std::string replaceIgnoringCase(std::string_view text, std::string_view from, std::string_view to);

// Which item row the pictures belong to, for the log lines.
struct PictureStep {
  int workerNumber = 0;
  int row = 0;
  int total = 0;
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
// written or logged and allPictures returns false.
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
  // is given (both passes over `desc`: IMG tags, then background
  // attributes), the main pictures, whose entries replace `picture`, and the
  // sale-property pictures, whose entries follow them.
  bool allPictures(std::string& desc, std::string& picture, const PictureItem& item,
                   const XmlDocument& answer, PackageFormat format,
                   const std::filesystem::path& packageFolder, const PictureStep& step,
                   std::optional<DescriptionPictureOptions> description);

  // The picture failures since the last call, in the order they happened.
  std::vector<PictureFailure> takeFailures();
  // The picture files put in place since the last call.
  std::vector<std::filesystem::path> takeWrittenPictures();

 private:
  class Batch;
  class DescriptionPass;
  class ListPass;

  // Queues the description's two passes; the second looks at the
  // description as the first left it, so it starts when the first ends.
  void startDescription(Batch& batch, std::string& desc, const PictureItem& item,
                        const std::filesystem::path& packageFolder, const PictureStep& step,
                        DescriptionPictureOptions options);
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
