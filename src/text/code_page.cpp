#include "text/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace tessaly {
namespace {

// Converts with iconv, replacing every byte sequence the source code page
// does not hold and every character the target cannot hold by '?'.
// `leadLength` tells how many source bytes one unconvertible character takes.
std::string convert(std::string_view input, const char* to, const char* from,
                    std::size_t (*leadLength)(std::string_view)) {
  std::string output;
  if (input.empty()) return output;
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return output;

  output.reserve(input.size() * 3 / 2 + 16);
  char buffer[4096];
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    output.append(buffer, out);
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ (invalid or unconvertible) or EINVAL (cut short at the end).
    const std::size_t skip = std::min(inLeft, leadLength(std::string_view(in, inLeft)));
    in += skip;
    inLeft -= skip;
    output.push_back('?');
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return output;
}

std::size_t gbkLength(std::string_view text) { return gbkCharLength(text, 0); }

// The length of a well-formed UTF-8 sequence, or 1 for a stray byte.
std::size_t utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

std::size_t gbkCharLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead >= 0x81 && lead <= 0xFE && pos + 1 < text.size()) {
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) return 2;
  }
  return 1;
}

std::string gbkToUtf8(std::string_view gbk) { return convert(gbk, "UTF-8", "GBK", gbkLength); }

std::string utf8ToGbk(std::string_view utf8) { return convert(utf8, "GBK", "UTF-8", utf8Length); }

}  // namespace tessaly
