#include "text/code_page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "text/system_code_page.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaly {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a UTF-8 lead byte announces (1 for a byte that is no lead).
std::size_t announcedLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

}  // namespace

std::size_t utf8SkipLength(std::string_view text) {
  const std::size_t length = announcedLength(static_cast<unsigned char>(text[0]));
  if (length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[i]))) return 1;
  }
  return length;
}

namespace {

// ---------------------------------------------------------------------------
// Tables. A character's form in the other code page is packed for one
// four-byte store: up to three bytes in memory order, the length in the top
// byte.

using Packed = std::uint32_t;
static_assert(std::endian::native == std::endian::little,
              "the packed form keeps its bytes first in memory");

Packed pack(std::string_view bytes, std::size_t maxLength) {
  if (bytes.empty() || bytes.size() > maxLength) bytes = "?";
  std::array<char, 4> raw{};
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  Packed packed = 0;
  std::memcpy(&packed, raw.data(), 3);
  return packed | static_cast<Packed>(bytes.size()) << 24;
}

unsigned lengthOf(Packed packed) { return packed >> 24; }

std::size_t gbkPairIndex(unsigned lead, unsigned trail) {
  return static_cast<std::size_t>(lead - 0x81) * 0xBF + (trail - 0x40);
}

std::string utf8Of(std::uint32_t c) {
  std::string out;
  if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  return out;
}

using Conversion = std::string (*)(std::string_view);

// Converts each of `chars` (whole characters of the source) on its own. One
// call of the system's converter takes a whole batch; its answer is split
// back by `outLength` (the length of an output character from its first
// byte) and trusted only when it splits into exactly one character each,
// else each goes alone.
std::vector<std::string> convertEach(Conversion convert, const std::vector<std::string>& chars,
                                     std::size_t (*outLength)(unsigned char)) {
  std::string batch;
  for (const std::string& c : chars) batch += c;
  const std::string answer = convert(batch);
  std::vector<std::string> forms;
  for (std::size_t i = 0; i < answer.size();) {
    const std::size_t n =
        std::min(outLength(static_cast<unsigned char>(answer[i])), answer.size() - i);
    forms.emplace_back(answer, i, n);
    i += n;
  }
  if (forms.size() != chars.size()) {
    forms.clear();
    for (const std::string& c : chars) forms.push_back(convert(c));
  }
  return forms;
}

std::size_t gbkOutLength(unsigned char lead) { return lead >= 0x81 ? 2 : 1; }
std::size_t utf8OutLength(unsigned char lead) {
  if (lead < 0xE0) return lead < 0x80 ? 1 : 2;
  return lead < 0xF0 ? 3 : 4;
}

constexpr std::string_view kFirstTag = "\xF3\xA0\x80\x80";  // U+E0000
constexpr std::string_view kLastTag = "\xF3\xA0\x81\xBF";   // U+E007F

bool isTag(const unsigned char* p, std::size_t left) {
  return left >= 4 && p[0] == 0xF3 && p[1] == 0xA0 && (p[2] == 0x80 || p[2] == 0x81) &&
         isContinuation(p[3]);
}

struct Tables {
  std::array<Packed, 0x80> gbkSingle{};         // bytes 80..FF standing alone
  std::array<Packed, 0x7E * 0xBF> gbkPair{};    // lead 81..FE, trail 40..FE
  std::array<Packed, 0x10000> fromCodePoint{};  // GBK form of U+0080..U+FFFF
  // iconv drops the tag characters U+E0000..U+E007F instead of giving "?".
  bool dropsTags = false;

  Tables() {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      gbkSingle[byte - 0x80] = pack(gbkToUtf8BySystem(std::string(1, static_cast<char>(byte))), 3);
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      std::vector<std::string> chars;
      std::vector<unsigned> trails;
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (!isGbkTrail(trail)) continue;
        chars.push_back({static_cast<char>(lead), static_cast<char>(trail)});
        trails.push_back(trail);
      }
      const auto forms = convertEach(gbkToUtf8BySystem, chars, utf8OutLength);
      for (std::size_t k = 0; k < trails.size(); ++k) {
        gbkPair[gbkPairIndex(lead, trails[k])] = pack(forms[k], 3);
      }
    }

    for (std::uint32_t block = 0; block < 0x10000; block += 0x100) {
      std::vector<std::string> chars;
      std::vector<std::uint32_t> points;
      for (std::uint32_t c = std::max<std::uint32_t>(block, 0x80); c < block + 0x100; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        chars.push_back(utf8Of(c));
        points.push_back(c);
      }
      if (chars.empty()) continue;
      const auto forms = convertEach(utf8ToGbkBySystem, chars, gbkOutLength);
      for (std::size_t k = 0; k < points.size(); ++k) fromCodePoint[points[k]] = pack(forms[k], 2);
    }
    dropsTags = utf8ToGbkBySystem(kFirstTag).empty() && utf8ToGbkBySystem(kLastTag).empty();
  }
};

const Tables& tables() {
  static const Tables built;
  return built;
}

// Index of the first byte of `p[0..16)` at or above 0x80, or 16.
unsigned firstHighByte(const unsigned char* p) {
#if defined(__SSE2__)
  const auto mask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  return mask == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(mask));
#else
  unsigned i = 0;
  while (i < 16 && p[i] < 0x80) ++i;
  return i;
#endif
}

// GBK to UTF-8 into `o` (gbkToUtf8Capacity bytes), noting marks when
// `marks` is given. Every GBK byte gives at most three UTF-8 bytes, so the
// output is never checked per byte; runs of ASCII are copied sixteen bytes
// at a time.
std::size_t fromGbk(std::string_view gbk, char* const o, std::vector<CodePageMark>* marks) {
  if (marks) marks->clear();
  if (gbk.empty()) return 0;
  const Tables& t = tables();
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const auto* const begin = p;
  const auto* const end = p + gbk.size();
  std::size_t out = 0;
  while (p < end) {
    if (end - p >= 16) {
      const unsigned ascii = firstHighByte(p);
      std::memcpy(o + out, p, 16);  // bytes past `ascii` are overwritten below
      p += ascii;
      out += ascii;
      if (ascii == 16) continue;
    } else if (*p < 0x80) {
      o[out++] = static_cast<char>(*p++);
      continue;
    }
    do {
      // A lead byte without a valid trail byte is one character on its own.
      const unsigned lead = p[0];
      unsigned length = 1;
      Packed form = t.gbkSingle[lead - 0x80];
      if (lead - 0x81u <= 0xFEu - 0x81u && end - p >= 2 && isGbkTrail(p[1])) {
        length = 2;
        form = t.gbkPair[gbkPairIndex(lead, p[1])];
      }
      std::memcpy(o + out, &form, sizeof form);  // the length byte is overwritten next
      p += length;
      out += lengthOf(form);
      if (marks && lengthOf(form) != length) {
        marks->push_back({static_cast<std::uint32_t>(out), static_cast<std::uint32_t>(p - begin)});
      }
    } while (p < end && *p >= 0x80);
  }
  return out;
}

// Decodes one well-formed sequence of two or three bytes (the plane above
// ASCII); 0 when the bytes at p are not one.
std::size_t decodePlane(const unsigned char* p, std::size_t left, std::uint32_t& c) {
  const unsigned char lead = p[0];
  if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && isContinuation(p[1])) {
    c = (lead & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && isContinuation(p[1]) && isContinuation(p[2])) {
    c = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return 3;
  }
  return 0;
}

std::string fromUtf8(std::string_view utf8) {
  std::string gbk;
  if (utf8.empty()) return gbk;
  const Tables& t = tables();
  // GBK never takes more bytes than UTF-8: at most two for a sequence of two
  // or three, one "?" for anything else. Four spare bytes take the packed
  // store.
  gbk.resize(utf8.size() + 4);
  char* o = gbk.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p < end) {
    if (end - p >= 16) {
      const unsigned ascii = firstHighByte(p);
      std::memcpy(o, p, 16);
      p += ascii;
      o += ascii;
      if (ascii == 16) continue;
    } else if (*p < 0x80) {
      *o++ = static_cast<char>(*p++);
      continue;
    }
    std::uint32_t c = 0;
    const auto left = static_cast<std::size_t>(end - p);
    const std::size_t length = decodePlane(p, left, c);
    if (length == 0) {
      if (t.dropsTags && isTag(p, left)) {
        p += 4;
        continue;
      }
      // Invalid, cut short, or beyond the plane (GBK holds none of those).
      *o++ = '?';
      p += utf8SkipLength(std::string_view(reinterpret_cast<const char*>(p), left));
      continue;
    }
    const Packed form = t.fromCodePoint[c];
    std::memcpy(o, &form, sizeof form);
    o += lengthOf(form);
    p += length;
  }
  gbk.resize(static_cast<std::size_t>(o - gbk.data()));
  return gbk;
}

}  // namespace

bool isGbkTrail(unsigned byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

std::size_t gbkCharLength(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead >= 0x81 && lead <= 0xFE && pos + 1 < text.size()) {
    if (isGbkTrail(static_cast<unsigned char>(text[pos + 1]))) return 2;
  }
  return 1;
}

std::size_t gbkToUtf8Capacity(std::size_t gbkSize) { return gbkSize * 3 + 16; }

std::string gbkToUtf8(std::string_view gbk) {
  std::string utf8(gbkToUtf8Capacity(gbk.size()), '\0');
  utf8.resize(fromGbk(gbk, utf8.data(), nullptr));
  return utf8;
}

std::size_t gbkToUtf8Into(std::string_view gbk, char* out, std::vector<CodePageMark>& marks) {
  return fromGbk(gbk, out, &marks);
}

std::string utf8ToGbk(std::string_view utf8) { return fromUtf8(utf8); }

}  // namespace tessaly
