/*
 * Picks a picture's type by matching the upper-case hex of its first ten bytes against a table of
 * prefixes, row by row in table order. The same match gives the reported type, the file extension
 * and the picture test. The picture test also refuses the web-page prefix, and for pcx it checks
 * the two bytes after the first.
 */
#include "copy/picture_type.h"

#include <vector>

#include "text/ascii_text.h"
#include "text/code_page.h"

namespace tessaly {

namespace {

// The text that stands for a type not recognised, in GBK, converted once.
const std::string& unknownTypeText() {
  // A function-local static, so the conversion runs once, on first use.
  static const std::string text = utf8ToGbk("你杯具了 无法识别 特征码:");
  return text;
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
  // Two hex digits per byte, so ten bytes give at most twenty characters; fewer bytes give a
  // shorter signature, which can still match a short prefix.
  return hexText(bytes.substr(0, kSignatureBytes), HexCase::upper);
}

std::string_view recognisedExtension(std::string_view signature) {
  // The first row with a matching prefix wins, so the order of the rows decides between
  // overlapping prefixes.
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
      // A missing byte reads as 0xFF, which fails both checks below, so a lone line-feed byte is
      // no picture.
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
  // Stops at a blank or control byte, DEL, '>' or any byte of 0x80 and up, which fails one of the
  // range tests whether char is signed or not.
  while (text < firstBytes.size() && firstBytes[text] > ' ' && firstBytes[text] < 0x7F &&
         firstBytes[text] != '>') {
    ++text;
  }
  const std::string start =
      text > 0 ? std::string(firstBytes.substr(0, text)) : signatureOf(firstBytes);
  return "not a picture: starts with " + (start.empty() ? std::string("nothing") : start);
}

}  // namespace tessaly
