#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "text/code_page.h"
#include "text/gbk_private_use.h"
#include "text/system_code_page.h"

namespace tessaly {
namespace {

using SkipLength = std::size_t (*)(std::string_view);
// Converts the character at the start of `text` that iconv refused, when
// the program's GBK holds it after all; returns the bytes it took, 0 when
// none.
using Completion = std::size_t (*)(std::string_view text, std::string& output);

// Converts with an open iconv descriptor, replacing every byte sequence the
// source code page does not hold and every character the target cannot hold
// by '?', unless `complete` converts it. `skipLength` tells how many source
// bytes one such character takes.
std::string convertWith(iconv_t cd, std::string_view input, SkipLength skipLength,
                        Completion complete) {
  std::string output;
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
    std::size_t skip = complete(std::string_view(in, inLeft), output);
    if (skip == 0) {
      skip = std::min(inLeft, skipLength(std::string_view(in, inLeft)));
      output.push_back('?');
    }
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return output;
}

std::string convert(const char* to, const char* from, std::string_view input, SkipLength skipLength,
                    Completion complete) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string output = convertWith(cd, input, skipLength, complete);
  iconv_close(cd);
  return output;
}

std::size_t gbkSkipLength(std::string_view text) { return gbkCharLength(text, 0); }

// glibc's GBK lacks the private-use pairs of code page 936
// (gbk_private_use.h); they are converted here, so that both platforms
// agree on every pair.
std::size_t privateUseToUtf8(std::string_view gbk, std::string& utf8) {
  if (gbk.size() < 2) return 0;
  const std::uint32_t c = gbkPrivateUseCodePoint(static_cast<unsigned char>(gbk[0]),
                                                 static_cast<unsigned char>(gbk[1]));
  if (c == 0) return 0;
  utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
  utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  return 2;
}

std::size_t privateUseToGbk(std::string_view utf8, std::string& gbk) {
  // Every private-use code point of GBK, U+E000-U+E864, is EE xx xx.
  if (utf8.size() < 3 || static_cast<unsigned char>(utf8[0]) != 0xEE) return 0;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if ((at(1) & 0xC0) != 0x80 || (at(2) & 0xC0) != 0x80) return 0;
  const std::uint32_t c = 0xE000 | (at(1) & 0x3Fu) << 6 | (at(2) & 0x3Fu);
  const std::uint16_t pair = gbkPairOfPrivateUse(c);
  if (pair == 0) return 0;
  gbk.push_back(static_cast<char>(pair >> 8));
  gbk.push_back(static_cast<char>(pair & 0xFF));
  return 3;
}

}  // namespace

std::string gbkToUtf8BySystem(std::string_view gbk) {
  return convert("UTF-8", "GBK", gbk, gbkSkipLength, privateUseToUtf8);
}

std::string utf8ToGbkBySystem(std::string_view utf8) {
  return convert("GBK", "UTF-8", utf8, utf8SkipLength, privateUseToGbk);
}

}  // namespace tessaly
