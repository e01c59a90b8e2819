#include "copy/item_images.h"

#include <charconv>
#include <utility>
#include <vector>

#include "api/md5_hex.h"
#include "api/timestamp_text.h"
#include "copy/package_layout.h"
#include "copy/package_paths.h"
#include "net/download.h"
#include "shared/pending_file.h"
#include "text/ascii_text.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"
#include "xml/xml_document.h"

namespace tessaly {

namespace {

// The system's texts of this file, in GBK, converted once.
struct Texts {
  std::string unknownType = utf8ToGbk("你杯具了 无法识别 特征码:");
  std::string worker = utf8ToGbk(" 线程：");
  std::string downloadingRow = utf8ToGbk("  正在下载第:");
  std::string rowAt = utf8ToGbk("  第:");
  std::string descPicture = utf8ToGbk(" 个宝贝 描述图片 ");
  std::string notTaobao = utf8ToGbk("  非淘宝空间图片 已跳过");
  std::string emptyRemoved = utf8ToGbk(" 个宝贝 描述图片 字节集为0 已经删除 ");
  std::string emptyRetry = utf8ToGbk(" 个宝贝 描述图片 字节集为0 正在重新下载 ");
  std::string emptyAgain = utf8ToGbk(" 个宝贝 描述图片 字节集为0 重新下载失败===已经删除图片 ");
  std::string startRow = utf8ToGbk("  开始下载 第：");
  std::string doneRow = utf8ToGbk("  下载完毕 第：");
  std::string picturePrefix = utf8ToGbk("  正在下载 第：");
  std::string mainItem = utf8ToGbk("  个宝贝   宝贝主图数据！");
  std::string mainPicture = utf8ToGbk("  张 宝贝主图数据... ");
  std::string propertyItem = utf8ToGbk("  个宝贝   销售属性图片数据！");
  std::string propertyPicture = utf8ToGbk("  张 销售属性图片数据... ");
  std::string notWritten = utf8ToGbk("  图片写入失败：");
  std::string emptyPicture = utf8ToGbk("  图片字节集为0：");
  std::string emptyReason = utf8ToGbk("字节集为0");
};

const Texts& texts() {
  static const Texts instance;
  return instance;
}

constexpr std::string_view kImgPattern = "<IMG .*?\"http://(.*?)\".*?>";
constexpr std::string_view kBackgroundPattern = "background=\"\"http://(.*?)\"\"";
constexpr std::string_view kChinesePattern = "([\\u4e00-\\u9fa5])";

std::string number(int value) { return std::to_string(value); }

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

std::string percentEncodeAll(std::string_view bytes) {
  std::string encoded;
  for (const char c : bytes) {
    encoded += '%';
    appendHexText(encoded, std::string_view(&c, 1), HexCase::upper);
  }
  return encoded;
}

struct SignatureRow {
  std::vector<std::string_view> prefixes;
  std::string_view extension;
};

const std::vector<SignatureRow>& signatureTable() {
  static const std::vector<SignatureRow> table = {
      {{"FFD8", "3C21444F435459504520"}, "jpg"},
      {{"0000020000", "0000100000"}, "tga"},
      {{"474946383961", "474946383761"}, "gif"},
      {{"89504E47"}, "png"},
      {{"424D"}, "bmp"},
      {{"0A"}, "pcx"},
      {{"4D4D", "4949"}, "tiff"},
      {{"0000010001002020"}, "ico"},
      {{"0000020001002020"}, "cur"},
      {{"464F524D"}, "iff"},
      {{"52494646"}, "ani"},
  };
  return table;
}

std::string signatureOf(std::string_view bytes) {
  return hexText(bytes.substr(0, 10), HexCase::upper);
}

std::string_view recognisedExtension(std::string_view signature) {
  for (const SignatureRow& row : signatureTable()) {
    for (const std::string_view prefix : row.prefixes) {
      if (signature.starts_with(prefix)) return row.extension;
    }
  }
  return {};
}

}  // namespace

PictureDownload networkPictureDownload() {
  return
      [](std::string_view address, std::stop_token stop) { return downloadResult(address, stop); };
}

std::string detectPictureType(std::string_view bytes) {
  const std::string signature = signatureOf(bytes);
  const std::string_view extension = recognisedExtension(signature);
  if (!extension.empty()) return std::string(extension);
  return texts().unknownType + signature;
}

std::string pictureFileExtension(std::string_view bytes) {
  const std::string_view extension = recognisedExtension(signatureOf(bytes));
  return std::string(extension.empty() ? kUnknownPictureExtension : extension);
}

std::string replaceIgnoringCase(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (pos + from.size() <= text.size() && equalsNoCase(text.substr(pos, from.size()), from)) {
      // The occurrence must also end on a character boundary.
      std::size_t end = pos;
      while (end < pos + from.size()) end += gbkCharLength(text, end);
      if (end == pos + from.size()) {
        result.append(to);
        pos = end;
        continue;
      }
    }
    const std::size_t length = gbkCharLength(text, pos);
    result.append(text.substr(pos, length));
    pos += length;
  }
  return result;
}

ItemImages::ItemImages(RunScope& scope, const Clock& clock, PictureDownload download)
    : m_scope(scope), m_clock(clock), m_download(std::move(download)) {}

std::string ItemImages::descPictureFolder(std::string_view title) {
  std::string folder = replaceGbk(title, "/", "");
  folder = replaceGbk(folder, "\\", "");
  folder = replaceGbk(folder, ".", "");
  return platformFolderName(folder);
}

std::string ItemImages::pictureName(const PictureItem& item) {
  std::string previousStamp;
  for (int attempt = 0;; ++attempt) {
    const std::string stamp = timestampText(m_clock, false);
    std::string hashed = stamp;
    hashed.append(item.title);
    hashed.append(item.numId);
    if (attempt > 0 && stamp == previousStamp) hashed += "#" + number(attempt);
    std::string name = md5Hex(hashed);
    long long stampValue = 0;
    std::from_chars(stamp.data(), stamp.data() + stamp.size(), stampValue);
    if (m_scope.pictureNames().claim(stampValue, name)) return name;
    previousStamp = stamp;
  }
}

NetResult ItemImages::fetchPicture(const std::string& address) {
  if (!m_scope.waitWhilePaused()) return netFailure(NetFailure::stopped, "stopped");
  return m_download(address, m_scope.stopToken());
}

std::string ItemImages::contentAddress(std::string_view address) {
  // "amp;" is the remains of the entity "&amp;" in the description: the
  // real address has a plain "&" there.
  std::string plain = replaceGbk(address, "amp;", "");
  m_chineseMatcher.create(kChinesePattern);
  const int count = m_chineseMatcher.execute(address);
  for (int j = 1; j <= count; ++j) {
    const std::string character = m_chineseMatcher.subMatch(j, 1);
    plain = replaceGbk(plain, character, percentEncodeAll(character));
  }
  return "http://" + plain;
}

std::optional<std::filesystem::path> ItemImages::makeDescPictureFolder(
    const std::filesystem::path& packageFolder, std::string_view title, std::string& reason) {
  const std::string whole = descPictureFolder(title);
  std::string name = whole;
  const std::string mark = "_" + md5Hex(whole, true);
  for (std::size_t limit = kLongestFolderName;; limit /= 2) {
    const std::filesystem::path folder = packageFolder / pathFromGbk(name);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return folder;
    reason = utf8ToGbk(error ? error.message() : "not a folder");
    // Only a name the file system finds too long is worth shortening.
    if (error != std::errc::filename_too_long || limit < kShortestFolderName) return std::nullopt;
    name = cutOnWholeCharacters(whole, limit - mark.size()) + mark;
  }
}

std::vector<PictureFailure> ItemImages::takeFailures() { return std::exchange(m_failures, {}); }

void ItemImages::fail(PictureFailure failure) {
  const std::string_view separator = failure.address.empty() ? "" : " ";
  m_scope.log(texts().notWritten + failure.path + " " + failure.reason + std::string(separator) +
              failure.address);
  m_failures.push_back(std::move(failure));
}

bool ItemImages::writePicture(const std::filesystem::path& path, std::string_view bytes,
                              const std::string& address) {
  if (m_scope.stopped()) return false;
  PendingFile file(path);
  bool written = file.write(bytes);
  m_scope.ifLive([&] { written = written && file.commit(); });
  if (!written && !m_scope.stopped()) {
    fail({address, gbkFromPath(path), utf8ToGbk(file.error())});
  }
  return written;
}

bool ItemImages::descriptionPictures(std::string& desc, const PictureItem& item,
                                     const std::filesystem::path& packageFolder,
                                     const PictureStep& step, bool taobaoPicturesOnly,
                                     PictureFailureMode failureMode) {
  return descriptionPass(kImgPattern, desc, item, packageFolder, step, taobaoPicturesOnly,
                         failureMode) &&
         descriptionPass(kBackgroundPattern, desc, item, packageFolder, step, taobaoPicturesOnly,
                         failureMode);
}

bool ItemImages::descriptionPass(std::string_view pattern, std::string& desc,
                                 const PictureItem& item,
                                 const std::filesystem::path& packageFolder,
                                 const PictureStep& step, bool taobaoPicturesOnly,
                                 PictureFailureMode failureMode) {
  const Texts& t = texts();
  m_descMatcher.create(pattern);
  const int count = m_descMatcher.execute(desc);
  if (count == 0) return !m_scope.stopped();
  std::vector<std::string> addresses;
  for (int i = 1; i <= count; ++i) addresses.push_back(m_descMatcher.subMatch(i, 1));

  if (m_scope.stopped()) return false;
  std::string folderError;
  const std::optional<std::filesystem::path> madeFolder =
      makeDescPictureFolder(packageFolder, item.title, folderError);
  if (!madeFolder) {
    // The description keeps its remote addresses.
    const std::string wanted =
        gbkFromPath(packageFolder / pathFromGbk(descPictureFolder(item.title)));
    for (const std::string& a : addresses) fail({"http://" + a, wanted, folderError});
    return !m_scope.stopped();
  }
  const std::filesystem::path& folder = *madeFolder;

  const std::string workerText = t.worker + number(step.workerNumber);
  const std::string rowText = number(step.row) + "/" + number(step.total);
  for (int i = 1; i <= count; ++i) {
    if (m_scope.stopped()) return false;
    const std::string& a = addresses[static_cast<std::size_t>(i - 1)];
    const std::string remote = "http://" + a;
    const std::string ofN = number(i) + "/" + number(count);
    const std::string d1 = workerText + t.downloadingRow + rowText + t.descPicture + ofN;
    const std::string plainRemote = "http://" + replaceGbk(a, "amp;", "");

    if (taobaoPicturesOnly) {
      if (a.find("taobao") == std::string::npos) {
        m_scope.log(d1 + t.notTaobao);
        continue;
      }
      m_scope.log(d1);
      const std::string typeBytes = fetchPicture(plainRemote).body;
      const std::string name = md5Hex(a, true) + "." + pictureFileExtension(typeBytes);
      // The same address again: the bytes of the type check are the picture.
      if (writePicture(folder / pathFromGbk(name), typeBytes, plainRemote)) {
        desc = replaceIgnoringCase(desc, remote, localFileAddress(folder / pathFromGbk(name)));
      }
      continue;
    }

    m_scope.log(d1);
    const std::string typeBytes = fetchPicture(plainRemote).body;
    const std::string name = md5Hex(a, true) + "." + pictureFileExtension(typeBytes);
    const std::filesystem::path file = folder / pathFromGbk(name);
    // Without Chinese characters the content address is the one the type
    // check just fetched, so its bytes are taken instead of a second request.
    const std::string content = contentAddress(a);
    std::string bytes = content == plainRemote ? typeBytes : fetchPicture(content).body;
    if (bytes.empty() && failureMode == PictureFailureMode::remove) {
      desc = replaceIgnoringCase(desc, remote, "");
      m_scope.log(workerText + t.rowAt + rowText + t.emptyRemoved + ofN);
    } else if (bytes.empty() && failureMode == PictureFailureMode::retryThenRemove) {
      m_scope.log(workerText + t.rowAt + rowText + t.emptyRetry + ofN);
      bytes = fetchPicture(content).body;
      if (bytes.empty()) {
        desc = replaceIgnoringCase(desc, remote, "");
        m_scope.log(workerText + t.rowAt + rowText + t.emptyAgain + ofN);
      }
    }
    if (!bytes.empty() && writePicture(file, bytes, content)) {
      desc = replaceIgnoringCase(desc, remote, localFileAddress(file));
    }
  }
  return !m_scope.stopped();
}

bool ItemImages::mainPictures(std::string& picture, const PictureItem& item,
                              const XmlDocument& answer, PackageFormat format,
                              const std::filesystem::path& packageFolder, const PictureStep& step) {
  picture.clear();
  return listPictures(true, picture, item, answer, format, packageFolder, step);
}

bool ItemImages::propertyPictures(std::string& picture, const PictureItem& item,
                                  const XmlDocument& answer, PackageFormat format,
                                  const std::filesystem::path& packageFolder,
                                  const PictureStep& step) {
  return listPictures(false, picture, item, answer, format, packageFolder, step);
}

bool ItemImages::listPictures(bool mainList, std::string& picture, const PictureItem& item,
                              const XmlDocument& answer, PackageFormat format,
                              const std::filesystem::path& packageFolder, const PictureStep& step) {
  const Texts& t = texts();
  const std::string rowText = number(step.row) + "/" + number(step.total);
  const std::string& itemText = mainList ? t.mainItem : t.propertyItem;
  const std::string listPath =
      mainList ? "item_get_response/item/item_imgs" : "item_get_response/item/prop_imgs";
  const PackageLayout& layout = packageLayout(format);

  m_scope.log(t.startRow + rowText + itemText);
  const int count = answer.childCount(listPath);
  for (int i = 1; i <= count; ++i) {
    if (m_scope.stopped()) return false;
    m_scope.log(t.picturePrefix + number(i) + "/" + number(count) +
                (mainList ? t.mainPicture : t.propertyPicture));
    const std::string name = pictureName(item);
    const std::string entryPath = listPath + "/@" + number(i);
    const std::string address = answer.text(entryPath + "/url");
    const std::filesystem::path file = packageFolder / pathFromGbk(name + ".tbi");
    const NetResult fetched = fetchPicture(address);
    const std::string& bytes = fetched.body;
    if (m_scope.stopped()) return false;
    if (bytes.empty()) {
      // Written and listed all the same, but never silently.
      const std::string reason = fetched.ok() ? t.emptyReason : utf8ToGbk(fetched.message);
      m_scope.log(t.emptyPicture + address + " " + reason);
      m_failures.push_back({address, gbkFromPath(file), reason});
    }
    if (!writePicture(file, bytes, address)) continue;
    if (mainList) {
      picture += name + std::string(layout.mainPictureCode) + number(i - 1) + ":|;";
    } else {
      picture += name + std::string(layout.propertyPictureCode) +
                 answer.text(entryPath + "/properties") + "|;";
    }
  }
  if (m_scope.stopped()) return false;
  m_scope.log(t.doneRow + rowText + itemText);
  return true;
}

}  // namespace tessaly
