#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// The one place where texts change code page. The core keeps GBK byte
// strings; UTF-8 appears only at the edges (XML loading, pattern matching,
// the window). Neither direction ever fails: a character GBK cannot hold
// becomes "?", and a byte sequence that is not valid in the source code page
// becomes "?" as well (where the system's converter drops the tag
// characters U+E0000..U+E007F, as iconv does, they are dropped instead).
//
// Both directions run on tables built once, at first use (safe from several
// threads), from the system's own converter: code page 936 on Windows,
// iconv on Linux, completed with the private-use pairs code page 936 has
// and glibc's GBK lacks (gbk_private_use.h), so both agree on every pair.
// A lookup per character instead of the converter's per-character work and
// its restart after every unconvertible character.
std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

// A point where the offsets of a text's GBK and UTF-8 forms stop running in
// step: just after a character whose two forms differ in length. Between two
// marks, offsets in both forms grow together.
struct CodePageMark {
  std::uint32_t utf8;
  std::uint32_t gbk;
};

// gbkToUtf8 into `out`, which must hold gbkToUtf8Capacity(gbk.size())
// bytes (the conversion writes whole blocks and may touch bytes past the
// end of its result), listing the marks of the text in `marks` (cleared
// first) so that an offset into the UTF-8 form can be taken back to the GBK
// text. Returns the size of the UTF-8 form. Offsets are 32 bits: `gbk` must
// be shorter than 1.4 GB, so that its UTF-8 form stays below 4 GB.
std::size_t gbkToUtf8Into(std::string_view gbk, char* out, std::vector<CodePageMark>& marks);
std::size_t gbkToUtf8Capacity(std::size_t gbkSize);

// The same conversions straight through the system's converter, which the
// tables are built from: the reference that tests compare the tables with.
// Slow on texts with many characters GBK cannot hold.
std::string gbkToUtf8BySystem(std::string_view gbk);
std::string utf8ToGbkBySystem(std::string_view utf8);

// The length in bytes (1 or 2) of the GBK character that starts at `pos`:
// a lead byte 81..FE followed by a trail byte 40..FE other than 7F makes two
// bytes, anything else one. `pos` must lie inside the text.
std::size_t gbkCharLength(std::string_view text, std::size_t pos);

// Whether a byte can follow a GBK lead byte (81..FE): 40..FE other than 7F.
bool isGbkTrail(unsigned byte);

}  // namespace tessaly
