#include "copy/item_images.h"

#include <charconv>
#include <utility>
#include <vector>

#include "api/md5_hex.h"
#include "api/timestamp_text.h"
#include "copy/package_paths.h"
#include "text/ascii_text.h"
#include "text/code_page.h"
#include "text/gbk_replace.h"

namespace tessaly {

namespace {

// The text that stands for a type not recognised, in GBK, converted once.
const std::string& unknownTypeText() {
  static const std::string text = utf8ToGbk("你杯具了 无法识别 特征码:");
  return text;
}

constexpr std::string_view kChinesePattern = "([\\u4e00-\\u9fa5])";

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

// "<!DOCTYPE ": a web page, which the table below gives as "jpg".
constexpr std::string_view kDoctypeSignature = "3C21444F435459504520";

const std::vector<SignatureRow>& signatureTable() {
  static const std::vector<SignatureRow> table = {
      {{"FFD8", kDoctypeSignature}, "jpg"},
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

// How many first bytes decide a type.
constexpr std::size_t kSignatureBytes = 10;

std::string signatureOf(std::string_view bytes) {
  return hexText(bytes.substr(0, kSignatureBytes), HexCase::upper);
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

std::string detectPictureType(std::string_view bytes) {
  const std::string signature = signatureOf(bytes);
  const std::string_view extension = recognisedExtension(signature);
  if (!extension.empty()) return std::string(extension);
  return unknownTypeText() + signature;
}

std::string pictureFileExtension(std::string_view bytes) {
  const std::string_view extension = recognisedExtension(signatureOf(bytes));
  return std::string(extension.empty() ? kUnknownPictureExtension : extension);
}

bool isPicture(std::string_view firstBytes) {
  const std::string signature = signatureOf(firstBytes);
  const std::string_view extension = recognisedExtension(signature);
  if (extension.empty() || signature.starts_with(kDoctypeSignature)) return false;
  if (extension == "pcx") {
    const auto at = [&](std::size_t i) {
      return i < firstBytes.size() ? static_cast<unsigned char>(firstBytes[i]) : 0xFF;
    };
    const unsigned char version = at(1);
    return (version == 0 || (version >= 2 && version <= 5)) && at(2) <= 1;
  }
  return true;
}

std::string notAPictureReason(std::string_view firstBytes) {
  firstBytes = firstBytes.substr(0, kSignatureBytes);
  std::size_t text = 0;
  while (text < firstBytes.size() && firstBytes[text] > ' ' && firstBytes[text] < 0x7F &&
         firstBytes[text] != '>') {
    ++text;
  }
  const std::string start =
      text > 0 ? std::string(firstBytes.substr(0, text)) : signatureOf(firstBytes);
  return "not a picture: starts with " + (start.empty() ? std::string("nothing") : start);
}

std::string replaceIgnoringCase(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;  // text before this is in result
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (pos + from.size() <= text.size() && equalsNoCase(text.substr(pos, from.size()), from)) {
      // The occurrence must also end on a character boundary.
      std::size_t end = pos;
      while (end < pos + from.size()) end += gbkCharLength(text, end);
      if (end == pos + from.size()) {
        result.append(text.substr(copied, pos - copied)).append(to);
        pos = copied = end;
        continue;
      }
    }
    pos += gbkCharLength(text, pos);
  }
  return result.append(text.substr(copied));
}

ItemImages::ItemImages(RunScope& scope, const Clock& clock, std::unique_ptr<TransferSet> transfers)
    : m_scope(scope), m_clock(clock), m_transfers(std::move(transfers)) {}

ItemImages::~ItemImages() = default;

std::string ItemImages::descPictureFolder(std::string_view title) {
  std::string folder = replaceGbk(title, "/", "");
  folder = replaceGbk(folder, "\\", "");
  folder = replaceGbk(folder, ".", "");
  return portableFolderName(folder);
}

std::string ItemImages::pictureName(const PictureItem& item) {
  std::string previousStamp;
  for (int attempt = 0;; ++attempt) {
    const std::string stamp = timestampText(m_clock, false);
    std::string hashed = stamp;
    hashed.append(item.title);
    hashed.append(item.numId);
    if (attempt > 0 && stamp == previousStamp) hashed += "#" + std::to_string(attempt);
    std::string name = md5Hex(hashed);
    long long stampValue = 0;
    std::from_chars(stamp.data(), stamp.data() + stamp.size(), stampValue);
    if (m_scope.pictureNames().claim(stampValue, name)) return name;
    previousStamp = stamp;
  }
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
    const std::filesystem::path& packageFolder, std::string_view title, std::string& reason,
    FailureKind& kind) {
  const std::string whole = descPictureFolder(title);
  std::string name = whole;
  const std::string mark = "_" + md5Hex(whole, true);
  for (std::size_t limit = kLongestFolderName;; limit /= 2) {
    const std::filesystem::path folder = packageFolder / pathFromGbk(name);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return folder;
    reason = utf8ToGbk(error ? error.message() : "not a folder");
    kind = fileFailureKind(error);
    // Only a name the file system finds too long is worth shortening.
    if (error != std::errc::filename_too_long || limit < kShortestFolderName) return std::nullopt;
    name = cutOnWholeCharacters(whole, limit - mark.size()) + mark;
  }
}

std::vector<PictureFailure> ItemImages::takeFailures() { return std::exchange(m_failures, {}); }

std::vector<std::filesystem::path> ItemImages::takeWrittenPictures() {
  return std::exchange(m_written, {});
}

}  // namespace tessaly
