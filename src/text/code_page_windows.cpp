#include <windows.h>

#include "text/code_page.h"
#include "text/system_code_page.h"

namespace tessaly {
namespace {

// Code page 936, Windows' own GBK.
constexpr UINT kGbk = 936;

// One character at most takes two UTF-16 units (a surrogate pair).
struct Wide {
  wchar_t units[2];
  int size;
};

// The UTF-16 form of one whole character in `codePage`; size 0 when the
// bytes are not one valid character there.
Wide wideOf(UINT codePage, std::string_view bytes) {
  Wide wide{};
  wide.size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                  static_cast<int>(bytes.size()), wide.units, 2);
  return wide;
}

// Converts character by character (the converter reports no position of
// a failure inside a longer text), replacing each that the source code page
// does not hold or the target cannot hold by '?'. ASCII is the same in both.
template <typename SkipLength, typename Append>
std::string convertEachCharacter(std::string_view input, UINT from, SkipLength skipLength,
                                 Append append) {
  std::string output;
  output.reserve(input.size() * 3 / 2 + 16);
  for (std::size_t pos = 0; pos < input.size();) {
    if (static_cast<unsigned char>(input[pos]) < 0x80) {
      output.push_back(input[pos++]);
      continue;
    }
    const std::size_t length = skipLength(input.substr(pos));
    const Wide wide = wideOf(from, input.substr(pos, length));
    if (wide.size == 0 || !append(wide, output)) output.push_back('?');
    pos += length;
  }
  return output;
}

bool appendUtf8(const Wide& wide, std::string& output) {
  char bytes[4];
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.units, wide.size, bytes, sizeof bytes, nullptr, nullptr);
  output.append(bytes, static_cast<std::size_t>(size));
  return size > 0;
}

// Without best-fit replacements: a character code page 936 does not hold
// becomes '?', never a look-alike.
bool appendGbk(const Wide& wide, std::string& output) {
  char bytes[4];
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.units, wide.size, bytes,
                                       sizeof bytes, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return false;
  output.append(bytes, static_cast<std::size_t>(size));
  return true;
}

std::size_t gbkSkipLength(std::string_view text) { return gbkCharLength(text, 0); }

}  // namespace

std::string gbkToUtf8BySystem(std::string_view gbk) {
  return convertEachCharacter(gbk, kGbk, gbkSkipLength, appendUtf8);
}

std::string utf8ToGbkBySystem(std::string_view utf8) {
  return convertEachCharacter(utf8, CP_UTF8, utf8SkipLength, appendGbk);
}

}  // namespace tessaly
