// The fetching half of ItemImages: the passes over an item's pictures, whose
// transfers all run at once in the worker's transfer set.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "api/md5_hex.h"
#include "copy/failure_text.h"
#include "copy/item_images.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "net/network_policy.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"
#include "xml/xml_document.h"

namespace tessaly {

namespace {

// The log texts of the pictures, in GBK, converted once.
struct Texts {
  std::string worker = utf8ToGbk(" 线程：");
  std::string downloadingRow = utf8ToGbk("  正在下载第:");
  std::string rowAt = utf8ToGbk("  第:");
  std::string descPicture = utf8ToGbk(" 个宝贝 描述图片 ");
  std::string notTaobao = utf8ToGbk("  非淘宝空间图片 已跳过");
  std::string emptyRemoved = utf8ToGbk(" 个宝贝 描述图片 内容为空 已经删除 ");
  std::string emptyRetry = utf8ToGbk(" 个宝贝 描述图片 内容为空 正在重新下载 ");
  std::string emptyAgain = utf8ToGbk(" 个宝贝 描述图片 内容为空 重新下载失败===已经删除图片 ");
  std::string startRow = utf8ToGbk("  开始下载 第：");
  std::string doneRow = utf8ToGbk("  下载完毕 第：");
  std::string picturePrefix = utf8ToGbk("  正在下载 第：");
  std::string mainItem = utf8ToGbk("  个宝贝   宝贝主图数据！");
  std::string mainPicture = utf8ToGbk("  张 宝贝主图数据... ");
  std::string propertyItem = utf8ToGbk("  个宝贝   销售属性图片数据！");
  std::string propertyPicture = utf8ToGbk("  张 销售属性图片数据... ");
  std::string notWritten = utf8ToGbk("  图片写入失败：");
  std::string notFetched = utf8ToGbk("  图片下载失败：");
  std::string emptyReason = utf8ToGbk("收到 0 字节");
  std::string overCap = utf8ToGbk(" 个宝贝 描述图片多于");
  std::string overCapRest = utf8ToGbk("张，其余");
  std::string overCapKept = utf8ToGbk("张未下载，保留原地址");
};

// A function-local static, so the conversions run once, on first use, with initialisation that is
// thread-safe by the language.
const Texts& texts() {
  static const Texts instance;
  return instance;
}

constexpr std::string_view kImgPattern = "<IMG .*?\"http://(.*?)\".*?>";
// Expects the address between doubled quotes, as the description text holds background attributes;
// group 1 is the address.
constexpr std::string_view kBackgroundPattern = "background=\"\"http://(.*?)\"\"";

// Whether a transfer brought a picture: a body that could not be stored
// did; one that is no picture did not.
bool broughtPicture(const PictureFileSink& file, const NetResult& result) {
  // A sink whose state already failed counts as brought, so place() reports it as a write failure
  // rather than a missing picture. Otherwise the transfer must succeed with a non-empty body that
  // is a picture.
  return !file.state() || (result.ok() && file.size() > 0 && !file.notAPicture());
}

}  // namespace

// One pass over the description with one pattern. Every match is one
// picture, fetched from its content address (Chinese characters in it
// percent-encoded, not with "只下载淘宝空间图片") into a file named by the
// bytes that arrive, then once again when the failure mode says so. A
// picture that does not come, or comes as no picture, is handled by the
// failure mode alike, with or without "只下载淘宝空间图片". The description
// is rewritten, in match order, when every picture of the pass has ended.
class ItemImages::DescriptionPass {
 public:
  // Shared by both passes of one description. desc and picturesLeft are references into the caller
  // and the batch, so the second pass sees the first pass's rewrite and what is left of the cap.
  struct Context {
    std::string& desc;
    const PictureItem& item;
    const std::filesystem::path& packageFolder;
    const PictureStep& step;
    DescriptionPictureOptions options;
    PictureLog::SlotRef end;    // the slots of the pass go before it
    std::size_t& picturesLeft;  // of kMaxDescriptionPictures, for both passes
  };

  DescriptionPass(ItemImages& images, PictureLog& log, const Context& context,
                  std::string_view pattern, std::function<void()> then)
      : m_images(images),
        m_log(log),
        m_context(context),
        m_pattern(pattern),
        m_then(std::move(then)) {}

  void issue();

 private:
  struct Picture {
    std::string a;  // the address as matched, without "http://"
    std::string remote;
    // The address actually fetched; it can differ from remote by the "amp;" removal and the
    // encoding of Chinese characters.
    std::string content;
    // Position text, e.g. "2/5" for the second of five pictures fetched in this pass.
    std::string ofN;
    PictureLog::SlotRef slot;
    std::unique_ptr<PictureFileSink> file;
    // Unset keeps the remote address in the description, "" removes it, and a file address points
    // at the stored picture.
    std::optional<std::string> replacement;  // what "http://" + a becomes
  };

  void fetchContent(Picture& picture, bool again);
  void contentEnded(Picture& picture, const NetResult& result, bool again);
  void pictureDone(Picture& picture);
  void passDone();
  // The line naming how many pictures past the cap keep their addresses.
  void logLeftOut(std::size_t leftOut);
  // A line of this picture: its start, or what became of it.
  std::string startLine(const Picture& picture) const;
  std::string resultLine(const std::string& text, const Picture& picture) const;

  ItemImages& m_images;
  PictureLog& m_log;
  const Context m_context;
  const std::string_view m_pattern;
  const std::function<void()> m_then;
  std::filesystem::path m_folder;
  std::vector<std::unique_ptr<Picture>> m_pictures;
  // Pictures not yet ended; pictureDone() bringing it to zero ends the pass.
  std::size_t m_open = 0;
};

void ItemImages::DescriptionPass::issue() {
  // After a Stop the pass neither matches nor calls m_then, so the chain of passes ends here.
  if (m_images.m_scope.stopped()) return;
  RegexMatcher& matcher = m_images.m_descMatcher;
  matcher.create(m_pattern);
  const int count = matcher.execute(m_context.desc);
  // With no match the pass ends at once, which starts the next pass or closes the end slot.
  if (count == 0) return passDone();
  std::vector<std::string> addresses;
  for (int i = 1; i <= count; ++i) addresses.push_back(matcher.subMatch(i, 1));
  // The cap is shared by both passes. With 3 left and 5 matches, leftOut is 2, the first 3 are
  // fetched and picturesLeft drops to 0, so the background pass fetches none.
  const std::size_t leftOut = addresses.size() - std::min(addresses.size(), m_context.picturesLeft);
  addresses.resize(addresses.size() - leftOut);
  m_context.picturesLeft -= addresses.size();
  if (leftOut > 0) logLeftOut(leftOut);
  // Every match was over the cap, so nothing is fetched and the pass ends after the left-out line.
  if (addresses.empty()) return passDone();

  const Result<std::filesystem::path> madeFolder =
      makeDescPictureFolder(m_context.packageFolder, m_context.item.title);
  // If the folder cannot be made, each address is recorded as a failure in one shared slot, and no
  // transfer starts.
  if (!madeFolder) {
    // The description keeps its remote addresses.
    const PictureLog::SlotRef slot = m_log.openBefore(m_context.end);
    const Failure& failure = madeFolder.failure();
    for (const std::string& a : addresses)
      m_images.fail(m_log, slot, {"http://" + a, failure.where, failure.detail, failure.kind});
    m_log.close(slot);
    return passDone();
  }
  m_folder = *madeFolder;

  // Counts every picture, skipped ones included, because pictureDone lowers it once for each.
  m_open = addresses.size();
  const int fetched = static_cast<int>(addresses.size());
  for (int i = 1; i <= fetched; ++i) {
    auto& picture = *m_pictures.emplace_back(std::make_unique<Picture>());
    picture.a = addresses[static_cast<std::size_t>(i - 1)];
    picture.remote = "http://" + picture.a;
    picture.ofN = std::to_string(i) + "/" + std::to_string(fetched);
    // Each picture gets its own slot before the end slot, so its lines keep match order whatever
    // order the transfers end in.
    picture.slot = m_log.openBefore(m_context.end);
    const std::string started = startLine(picture);
    // Without the Taobao-only option every address goes through contentAddress. With it, only
    // addresses containing "taobao" are fetched, with "amp;" removed but nothing encoded; the rest
    // get a skip line.
    if (!m_context.options.taobaoPicturesOnly) {
      picture.content = m_images.contentAddress(picture.a);
    } else if (picture.a.find("taobao") != std::string::npos) {
      picture.content = "http://" + replaceGbk(picture.a, "amp;", "");
    } else {
      m_log.line(picture.slot, started + texts().notTaobao);
      // A skipped picture has no replacement, so the description keeps its address.
      pictureDone(picture);
      continue;
    }
    m_log.line(picture.slot, started);
    fetchContent(picture, false);
  }
}

// Logged in a slot of its own before the end slot, so it precedes the lines of the description
// pictures that follow it.
void ItemImages::DescriptionPass::logLeftOut(std::size_t leftOut) {
  const Texts& t = texts();
  const PictureStep& step = m_context.step;
  const PictureLog::SlotRef slot = m_log.openBefore(m_context.end);
  m_log.line(slot, t.worker + std::to_string(step.workerNumber) + t.rowAt +
                       std::to_string(step.row) + "/" + std::to_string(step.total) + t.overCap +
                       std::to_string(kMaxDescriptionPictures) + t.overCapRest +
                       std::to_string(leftOut) + t.overCapKept);
  m_log.close(slot);
}

std::string ItemImages::DescriptionPass::startLine(const Picture& picture) const {
  const Texts& t = texts();
  const PictureStep& step = m_context.step;
  return t.worker + std::to_string(step.workerNumber) + t.downloadingRow +
         std::to_string(step.row) + "/" + std::to_string(step.total) + t.descPicture + picture.ofN;
}

std::string ItemImages::DescriptionPass::resultLine(const std::string& text,
                                                    const Picture& picture) const {
  const Texts& t = texts();
  const PictureStep& step = m_context.step;
  return t.worker + std::to_string(step.workerNumber) + t.rowAt + std::to_string(step.row) + "/" +
         std::to_string(step.total) + text + picture.ofN;
}

void ItemImages::DescriptionPass::fetchContent(Picture& picture, bool again) {
  // Named by the bytes of this transfer, never by those of an earlier try.
  picture.file = std::make_unique<PictureFileSink>(m_folder, md5Hex(picture.a, true));
  m_images.m_transfers->add(
      picture.content, *picture.file,
      [this, &picture, again](NetResult result) { contentEnded(picture, result, again); });
}

void ItemImages::DescriptionPass::contentEnded(Picture& picture, const NetResult& result,
                                               bool again) {
  // After a Stop nothing is placed or logged, and pictureDone is not called, so passDone never
  // runs.
  if (m_images.m_scope.stopped()) return;
  const Texts& t = texts();
  if (broughtPicture(*picture.file, result)) {
    // A file that cannot be placed gets no replacement, so the description keeps the remote
    // address.
    if (m_images.place(m_log, picture.slot, *picture.file, picture.content)) {
      picture.replacement = descriptionFileAddress(picture.file->path());
    }
    return pictureDone(picture);
  }
  // No picture came: said so when bytes did, then handled as if none had.
  if (const std::optional<std::string> notPicture = picture.file->notAPicture()) {
    const Failure failure{FailureKind::notPicture, picture.content, *notPicture};
    m_log.line(picture.slot,
               resultLine(t.descPicture + chineseFailureText(failure) + " ", picture));
  }
  // Drops whatever was received, so no file is left from a failed try.
  picture.file->discard();
  // A failing retry removes the address whatever the mode; this branch is reached only from
  // retryThenRemove.
  if (again) {
    picture.replacement = "";
    m_log.line(picture.slot, resultLine(t.emptyAgain, picture));
    return pictureDone(picture);
  }
  switch (m_context.options.failureMode) {
    // With keep, the description keeps the remote address, and no further line is logged.
    case PictureFailureMode::keep:
      break;
    case PictureFailureMode::remove:
      picture.replacement = "";
      m_log.line(picture.slot, resultLine(t.emptyRemoved, picture));
      break;
    case PictureFailureMode::retryThenRemove:
      m_log.line(picture.slot, resultLine(t.emptyRetry, picture));
      // The slot stays open and m_open unchanged until the retry ends.
      return fetchContent(picture, true);
  }
  pictureDone(picture);
}

void ItemImages::DescriptionPass::pictureDone(Picture& picture) {
  m_log.close(picture.slot);
  // Whichever picture ends last runs passDone, and it runs exactly once.
  if (--m_open == 0) passDone();
}

void ItemImages::DescriptionPass::passDone() {
  // After a Stop the description is left as it was, and the next pass does not start.
  if (m_images.m_scope.stopped()) return;
  for (const auto& picture : m_pictures) {
    // Replacements run in match order over the whole description. Each one replaces every
    // occurrence of remote, so a repeated address is rewritten by its first picture.
    if (picture->replacement) {
      m_context.desc = replaceIgnoringCase(m_context.desc, picture->remote, *picture->replacement);
    }
  }
  // m_then either issues the background pass or closes the end slot.
  m_then();
}

// The main pictures or the sale-property pictures of an item, each a
// ".tbi" file under a fresh name, listed in the picture text in order.
class ItemImages::ListPass {
 public:
  ListPass(ItemImages& images, PictureLog& log, bool mainList)
      : m_images(images), m_log(log), m_mainList(mainList) {}

  void issue(const PictureItem& item, const XmlDocument& answer, PackageFormat format,
             const std::filesystem::path& packageFolder, const PictureStep& step);
  // Appends the entries of the pictures that became files.
  void appendEntries(std::string& picture) const;

 private:
  struct Picture {
    std::string address;
    std::string entry;
    PictureLog::SlotRef slot;
    std::unique_ptr<PictureFileSink> file;
    bool listed = false;
  };

  void ended(Picture& picture, const NetResult& result);

  ItemImages& m_images;
  PictureLog& m_log;
  const bool m_mainList;
  std::vector<std::unique_ptr<Picture>> m_pictures;
};

void ItemImages::ListPass::issue(const PictureItem& item, const XmlDocument& answer,
                                 PackageFormat format, const std::filesystem::path& packageFolder,
                                 const PictureStep& step) {
  const Texts& t = texts();
  const std::string rowText = std::to_string(step.row) + "/" + std::to_string(step.total);
  const std::string& itemText = m_mainList ? t.mainItem : t.propertyItem;
  const std::string listPath =
      m_mainList ? "item_get_response/item/item_imgs" : "item_get_response/item/prop_imgs";
  const PackageLayout& layout = packageLayout(format);

  // The start line has a slot opened before any picture slot of this pass, so it is logged ahead
  // of them.
  const PictureLog::SlotRef start = m_log.open();
  m_log.line(start, t.startRow + rowText + itemText);
  m_log.close(start);
  // Entries are addressed by a 1-based index, "@1" to "@count"; a count of 0 leaves only the start
  // and done lines.
  const int count = answer.childCount(listPath);
  for (int i = 1; i <= count; ++i) {
    auto& picture = *m_pictures.emplace_back(std::make_unique<Picture>());
    picture.slot = m_log.open();
    m_log.line(picture.slot, t.picturePrefix + std::to_string(i) + "/" + std::to_string(count) +
                                 (m_mainList ? t.mainPicture : t.propertyPicture));
    // A new name for each picture, taken from the clock, the run's picture names and the item.
    const std::string name = pictureName(m_images.m_clock, m_images.m_scope.pictureNames(), item);
    const std::string entryPath = listPath + "/@" + std::to_string(i);
    picture.address = answer.text(entryPath + "/url");
    // Main entries number pictures from 0 after the layout's main code. Property entries carry the
    // "properties" text of the answer. Both end in "|;".
    picture.entry = m_mainList
                        ? name + std::string(layout.mainPictureCode) + std::to_string(i - 1) + ":|;"
                        : name + std::string(layout.propertyPictureCode) +
                              answer.text(entryPath + "/properties") + "|;";
    picture.file = std::make_unique<PictureFileSink>(packageFolder / pathFromGbk(name + ".tbi"));
    m_images.m_transfers->add(picture.address, *picture.file,
                              [this, &picture](NetResult result) { ended(picture, result); });
  }
  // Opened after every picture slot, so the done line follows the picture lines even though it is
  // written before any transfer ends.
  const PictureLog::SlotRef done = m_log.open();
  m_log.line(done, t.doneRow + rowText + itemText);
  m_log.close(done);
}

void ItemImages::ListPass::ended(Picture& picture, const NetResult& result) {
  // After a Stop nothing is placed or logged, and the entry stays unlisted.
  if (m_images.m_scope.stopped()) return;
  const Texts& t = texts();
  // A failed, empty or non-picture transfer is still placed and listed, but it is first logged and
  // kept as a failure.
  if (!broughtPicture(*picture.file, result)) {
    // Written (empty) and listed all the same, but never silently; bytes
    // that are no picture are not kept.
    const std::optional<std::string> notPicture = picture.file->notAPicture();
    picture.file->discard();
    // A failed transfer supplies the reason, kind and status. A successful empty body gets
    // emptyReason and emptyPicture, and non-picture bytes take precedence over both.
    const Failure failure = result.ok() ? Failure{} : result.failure();
    const std::string reason = notPicture    ? *notPicture
                               : result.ok() ? t.emptyReason
                                             : failure.detail;
    const FailureKind kind = notPicture    ? FailureKind::notPicture
                             : result.ok() ? FailureKind::emptyPicture
                                           : failure.kind;
    PictureFailure missing{picture.address, gbkFromPath(picture.file->path()), reason, kind,
                           notPicture ? 0 : failure.status};
    m_log.line(picture.slot, t.notFetched + chineseFailureText(pictureFailure(missing)));
    m_log.failure(picture.slot, std::move(missing));
  }
  // Listed only when the file was put in place, so appendEntries leaves out files that could not
  // be written.
  picture.listed = m_images.place(m_log, picture.slot, *picture.file, picture.address);
  m_log.close(picture.slot);
}

void ItemImages::ListPass::appendEntries(std::string& picture) const {
  for (const auto& listed : m_pictures) {
    if (listed->listed) picture += listed->entry;
  }
}

// What one call leaves to its transfers: the ordered log and the passes,
// which must live until every transfer ended.
class ItemImages::Batch {
 public:
  explicit Batch(RunScope& scope) : log(scope) {}

  DescriptionPass& keep(std::unique_ptr<DescriptionPass> pass) {
    return *m_descriptionPasses.emplace_back(std::move(pass));
  }
  ListPass& keep(std::unique_ptr<ListPass> pass) {
    return *m_listPasses.emplace_back(std::move(pass));
  }

  PictureLog log;
  // The cap on description pictures, shared by both passes of this call.
  std::size_t descriptionPicturesLeft = kMaxDescriptionPictures;

 private:
  // unique_ptr keeps each pass at a fixed address as the vectors grow; the transfer callbacks and
  // the first pass's m_then rely on that.
  std::vector<std::unique_ptr<DescriptionPass>> m_descriptionPasses;
  std::vector<std::unique_ptr<ListPass>> m_listPasses;
};

bool ItemImages::allPictures(std::string& desc, std::string& picture, const PictureItem& item,
                             const XmlDocument& answer, PackageFormat format,
                             const std::filesystem::path& packageFolder, const PictureStep& step,
                             std::optional<DescriptionPictureOptions> description) {
  if (m_scope.stopped()) return false;
  // Lives on the stack for this call; finish() runs every transfer to its end before the batch
  // goes out of scope.
  Batch batch(m_scope);
  // Issued before the list passes, so the description's end slot, and the slots placed before it,
  // come first in the log.
  if (description) startDescription(batch, desc, item, packageFolder, step, *description);
  ListPass& mainPass = batch.keep(std::make_unique<ListPass>(*this, batch.log, true));
  ListPass& propertyPass = batch.keep(std::make_unique<ListPass>(*this, batch.log, false));
  mainPass.issue(item, answer, format, packageFolder, step);
  propertyPass.issue(item, answer, format, packageFolder, step);
  const bool finished = finish(batch);
  // Rebuilt even after a Stop, from whatever entries were listed by then.
  picture.clear();
  mainPass.appendEntries(picture);
  propertyPass.appendEntries(picture);
  return finished;
}

void ItemImages::startDescription(Batch& batch, std::string& desc, const PictureItem& item,
                                  const std::filesystem::path& packageFolder,
                                  const PictureStep& step, DescriptionPictureOptions options) {
  // The description's slots go before this one, which the background pass's m_then closes when it
  // ends.
  const PictureLog::SlotRef end = batch.log.open();
  const DescriptionPass::Context context{
      desc, item, packageFolder, step, options, end, batch.descriptionPicturesLeft};
  // The second pass is made first, so that the first pass's m_then can hold a reference to it.
  DescriptionPass& second = batch.keep(std::make_unique<DescriptionPass>(
      *this, batch.log, context, kBackgroundPattern, [&batch, end] { batch.log.close(end); }));
  DescriptionPass& first = batch.keep(std::make_unique<DescriptionPass>(
      *this, batch.log, context, kImgPattern, [&second] { second.issue(); }));
  first.issue();
}

bool ItemImages::finish(Batch& batch) {
  // Runs the queued transfers with the run's stop token and a predicate reporting whether the run
  // is paused.
  m_transfers->run({m_scope.stopToken(), [this] { return m_scope.paused(); }});
  // Failures are taken from the log in its order, not in the order the transfers ended.
  for (PictureFailure& failure : batch.log.writtenFailures())
    m_failures.push_back(std::move(failure));
  return !m_scope.stopped();
}

bool ItemImages::place(PictureLog& log, PictureLog::SlotRef slot, PictureFileSink& file,
                       const std::string& address) {
  if (m_scope.stopped()) return false;
  // A sink that failed earlier keeps its failure; otherwise commit() is tried inside
  // m_scope.ifLive.
  Result<void> written = file.state();
  m_scope.ifLive([&] {
    if (written) written = file.commit();
    if (!written) return;
    m_written.push_back(file.path());
    m_scope.pictureWritten(file.path());
  });
  // No failure is recorded after a Stop.
  if (!written && !m_scope.stopped()) {
    const Failure& failure = written.failure();
    fail(log, slot, {address, failure.where, failure.detail, failure.kind});
  }
  return written.ok();
}

void ItemImages::fail(PictureLog& log, PictureLog::SlotRef slot, PictureFailure failure) {
  // The line names the failure by path or address, as pictureFailure chooses.
  log.line(slot, texts().notWritten + chineseFailureText(pictureFailure(failure)));
  log.failure(slot, std::move(failure));
}

}  // namespace tessaly
