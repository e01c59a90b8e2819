#include "xml/gbk_from_utf8.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "text/code_page.h"

namespace tessaly {
namespace {

// GBK form of each code point below 0x10000 that has been met, filled on
// first use from utf8ToGbk: kKnown marks a filled entry; the low 16 bits are
// one byte (below 0x100) or a lead and a trail byte; 0 stands for "?", and
// kOther for an answer that is not one GBK character (then utf8ToGbk is
// asked every time). Threads may fill an entry at the same time: they store
// the same value.
constexpr std::uint32_t kKnown = 0x80000000u;
constexpr std::uint32_t kOther = 0x40000000u;
std::array<std::atomic<std::uint32_t>, 0x10000> g_codes;

bool isSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::uint32_t lookUp(std::uint32_t c, std::string_view sequence) {
  std::uint32_t entry = g_codes[c].load(std::memory_order_relaxed);
  if (entry & kKnown) return entry;
  const std::string gbk = utf8ToGbk(sequence);
  const auto lead = gbk.empty() ? 0u : static_cast<unsigned char>(gbk[0]);
  if (gbk == "?") {
    entry = kKnown;
  } else if (gbk.size() == 1 && lead < 0x81) {
    entry = kKnown | lead;
  } else if (gbk.size() == 2 && lead >= 0x81) {
    entry = kKnown | lead << 8 | static_cast<unsigned char>(gbk[1]);
  } else {
    entry = kKnown | kOther;
  }
  g_codes[c].store(entry, std::memory_order_relaxed);
  return entry;
}

// How many bytes a sequence that cannot be converted takes: a lead byte's
// length when its continuation bytes are all there, else 1 (the same rule
// as utf8ToGbk).
std::size_t skipLength(const unsigned char* p, std::size_t left) {
  std::size_t length = 1;
  if (p[0] >= 0xC2 && p[0] <= 0xDF) length = 2;
  else if (p[0] >= 0xE0 && p[0] <= 0xEF) length = 3;
  else if (p[0] >= 0xF0 && p[0] <= 0xF4) length = 4;
  if (length > left) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(p[i])) return 1;
  }
  return length;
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
    if (c < 0x800 || isSurrogate(c)) return 0;
    return 3;
  }
  return 0;
}

const unsigned char* endOfAscii(const unsigned char* p, const unsigned char* end) {
  std::uint64_t word = 0;
  while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0)) p += 8;
  while (p < end && *p < 0x80) ++p;
  return p;
}

}  // namespace

std::string gbkFromUtf8(std::string_view utf8) {
  // GBK never takes more bytes than UTF-8: one byte for one, at most two for
  // two or three, one "?" for each stray sequence.
  std::string out(utf8.size(), '\0');
  char* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* const end = p + utf8.size();
  while (p < end) {
    if (*p < 0x80) {
      const unsigned char* run = endOfAscii(p, end);
      std::memcpy(o, p, static_cast<std::size_t>(run - p));
      o += run - p;
      p = run;
      continue;
    }
    std::uint32_t c = 0;
    const std::size_t length = decodePlane(p, static_cast<std::size_t>(end - p), c);
    if (length == 0) {
      *o++ = '?';
      p += skipLength(p, static_cast<std::size_t>(end - p));
      continue;
    }
    const std::string_view sequence(reinterpret_cast<const char*>(p), length);
    const std::uint32_t entry = lookUp(c, sequence);
    const std::uint32_t code = entry & 0xFFFF;
    if (entry & kOther) {
      const std::string gbk = utf8ToGbk(sequence);
      if (gbk.size() > length) return utf8ToGbk(utf8);
      std::memcpy(o, gbk.data(), gbk.size());
      o += gbk.size();
    } else if (code == 0) {
      *o++ = '?';
    } else if (code < 0x100) {
      *o++ = static_cast<char>(code);
    } else {
      *o++ = static_cast<char>(code >> 8);
      *o++ = static_cast<char>(code & 0xFF);
    }
    p += length;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace tessaly
