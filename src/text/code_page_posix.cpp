#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "text/code_page.h"
#include "text/system_code_page.h"

namespace tessaly {
namespace {

using SkipLength = std::size_t (*)(std::string_view);

// Converts with an open iconv descriptor, replacing every byte sequence the
// source code page does not hold and every character the target cannot hold
// by '?'. `skipLength` tells how many source bytes one such character takes.
std::string convertWith(iconv_t cd, std::string_view input, SkipLength skipLength) {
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
    const std::size_t skip = std::min(inLeft, skipLength(std::string_view(in, inLeft)));
    in += skip;
    inLeft -= skip;
    output.push_back('?');
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return output;
}

std::string convert(const char* to, const char* from, std::string_view input,
                    SkipLength skipLength) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string output = convertWith(cd, input, skipLength);
  iconv_close(cd);
  return output;
}

std::size_t gbkSkipLength(std::string_view text) { return gbkCharLength(text, 0); }

}  // namespace

std::string gbkToUtf8BySystem(std::string_view gbk) {
  return convert("UTF-8", "GBK", gbk, gbkSkipLength);
}

std::string utf8ToGbkBySystem(std::string_view utf8) {
  return convert("GBK", "UTF-8", utf8, utf8SkipLength);
}

}  // namespace tessaly
