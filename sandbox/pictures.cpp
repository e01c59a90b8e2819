/*
 * Produces small, valid image files in four formats whose bytes vary with an integer seed. PNG,
 * BMP and GIF are put together field by field from the seed's colour given by colourOf, with the
 * PNG's zlib stream written as one uncompressed block and its checksums computed here. The JPEG is
 * a fixed image with a comment segment naming the seed inserted after its first marker.
 * pictureBytes and pictureContentType map a catalogue picture kind to these bytes and to the
 * matching MIME type.
 */
#include "pictures.h"

#include <array>
#include <cstdint>

namespace tessaly {
namespace {

// A 16 x 16 baseline JPEG (JFIF) made once with libjpeg.
const unsigned char kJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06, 0x05, 0x08,
    0x07, 0x07, 0x07, 0x09, 0x09, 0x08, 0x0A, 0x0C, 0x14, 0x0D, 0x0C, 0x0B, 0x0B, 0x0C, 0x19, 0x12,
    0x13, 0x0F, 0x14, 0x1D, 0x1A, 0x1F, 0x1E, 0x1D, 0x1A, 0x1C, 0x1C, 0x20, 0x24, 0x2E, 0x27, 0x20,
    0x22, 0x2C, 0x23, 0x1C, 0x1C, 0x28, 0x37, 0x29, 0x2C, 0x30, 0x31, 0x34, 0x34, 0x34, 0x1F, 0x27,
    0x39, 0x3D, 0x38, 0x32, 0x3C, 0x2E, 0x33, 0x34, 0x32, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x09, 0x09,
    0x09, 0x0C, 0x0B, 0x0C, 0x18, 0x0D, 0x0D, 0x18, 0x32, 0x21, 0x1C, 0x21, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
    0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0xFF, 0xC0,
    0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xFF, 0xC4, 0x00, 0x17, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x04, 0x05, 0x07, 0xFF, 0xC4, 0x00, 0x19, 0x10, 0x00,
    0x03, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x03, 0x05, 0x62, 0x22, 0x31, 0xFF, 0xC4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0xFF, 0xC4, 0x00, 0x19,
    0x11, 0x00, 0x02, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x05, 0x03, 0x04, 0x31, 0x21, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11,
    0x03, 0x11, 0x00, 0x3F, 0x00, 0x03, 0xA6, 0x7B, 0xC9, 0x3D, 0xD3, 0x32, 0x68, 0x4E, 0x99, 0x91,
    0x07, 0x4C, 0xC9, 0x6A, 0x32, 0xE0, 0xB1, 0x65, 0xBD, 0x3F, 0xFF, 0xD9,
};

struct Rgb {
  unsigned char r, g, b;
};

// Multiplies the seed by a fixed constant with unsigned wrap-around and takes the top three bytes
// of the product as red, green and blue. Seed 0 gives black, and negative seeds convert modulo
// 2^32 first.
Rgb colourOf(int seed) {
  const auto s = static_cast<unsigned>(seed) * 2654435761u;
  return {static_cast<unsigned char>(s >> 24), static_cast<unsigned char>(s >> 16),
          static_cast<unsigned char>(s >> 8)};
}

// Writes the four bytes of v high byte first, as PNG lengths, sizes and CRCs and the zlib Adler-32
// trailer require.
void putBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Writes the low `bytes` bytes of v low byte first, as BMP header fields and zlib stored-block
// lengths require.
void putLittleEndian(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Bitwise CRC-32 with the reflected polynomial and inverted start and end, as PNG chunks use. 0u -
// (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in
// only on a set bit.
std::uint32_t crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// Adler-32, the checksum a zlib stream ends with: a sums the bytes plus one, b sums the running a,
// both modulo 65521, and b fills the high half. Empty data gives 1.
std::uint32_t adler32(const std::string& data) {
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// The length field counts only the data, while the CRC covers the four type letters and the data,
// which is why those are joined before hashing. type must point to at least four characters.
void putPngChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  out += typed;
  putBigEndian32(out, crc32(typed));
}

constexpr int kSide = 16;

// Each of the 16 rows is a filter byte followed by 16 RGB pixels, 1 + 48 = 49 bytes, so raw is 784
// bytes. Green varies across columns and blue down rows, through XOR with multiples of 8 up to
// 120.
std::string png(int seed) {
  const Rgb c = colourOf(seed);
  std::string raw;
  for (int y = 0; y < kSide; ++y) {
    raw += '\0';  // filter type none
    for (int x = 0; x < kSide; ++x) {
      raw += static_cast<char>(c.r);
      raw += static_cast<char>(c.g ^ (x * 8));
      raw += static_cast<char>(c.b ^ (y * 8));
    }
  }
  std::string header;
  putBigEndian32(header, kSide);
  putBigEndian32(header, kSide);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string zlib("\x78\x01\x01", 3);               // one stored, final block
  // A stored block holds at most 65535 bytes, so the 784 raw bytes fit in one. Its length is
  // followed by the length's one's complement: 784, then 64751.
  putLittleEndian(zlib, static_cast<std::uint32_t>(raw.size()), 2);
  putLittleEndian(zlib, static_cast<std::uint32_t>(~raw.size()) & 0xFFFF, 2);
  zlib += raw;
  // The zlib trailer checksums the uncompressed rows, not the block header.
  putBigEndian32(zlib, adler32(raw));
  std::string out("\x89PNG\r\n\x1A\n", 8);
  putPngChunk(out, "IHDR", header);
  putPngChunk(out, "IDAT", zlib);
  putPngChunk(out, "IEND", "");
  return out;
}

std::string bmp(int seed) {
  const Rgb c = colourOf(seed);
  const std::uint32_t pixelBytes = kSide * kSide * 3;  // rows of 48 bytes need no padding
  std::string out = "BM";
  // File size is the 14-byte file header plus the 40-byte info header plus the pixels: 54 + 768 =
  // 822, and 54 is also the offset where the pixels start.
  putLittleEndian(out, 54 + pixelBytes, 4);
  putLittleEndian(out, 0, 4);
  putLittleEndian(out, 54, 4);
  putLittleEndian(out, 40, 4);
  putLittleEndian(out, kSide, 4);
  putLittleEndian(out, kSide, 4);
  putLittleEndian(out, 1, 2);
  putLittleEndian(out, 24, 2);
  putLittleEndian(out, 0, 4);
  putLittleEndian(out, pixelBytes, 4);
  putLittleEndian(out, 2835, 4);
  putLittleEndian(out, 2835, 4);
  putLittleEndian(out, 0, 4);
  putLittleEndian(out, 0, 4);
  // Pixels are stored blue, green, red; red varies across each row through (i % 16) * 8.
  for (int i = 0; i < kSide * kSide; ++i) {
    out += static_cast<char>(c.b);
    out += static_cast<char>(c.g);
    out += static_cast<char>(c.r ^ (i % kSide * 8));
  }
  return out;
}

// The first palette entry is the seed's colour and the second is fixed.
std::string gif(int seed) {
  const Rgb c = colourOf(seed);
  std::string out("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);  // 1 x 1, two colours
  out += static_cast<char>(c.r);
  out += static_cast<char>(c.g);
  out += static_cast<char>(c.b);
  out += std::string("\xFF\xFF\xFF", 3);
  const std::string comment = "sandbox " + std::to_string(seed);
  out += "\x21\xFE";
  // The comment extension stores its length in one byte, so the comment must stay under 256 bytes;
  // "sandbox " plus any int is far shorter. The zero byte after it ends the sub-blocks.
  out += static_cast<char>(comment.size());
  out += comment;
  out += '\0';
  out += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
  return out;
}

// The segment length is big-endian and counts its own two length bytes, so the 9-byte "sandbox 7"
// gives 11.
std::string jpeg(int seed) {
  std::string body(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
  const std::string comment = "sandbox " + std::to_string(seed);
  std::string segment("\xFF\xFE", 2);
  segment += static_cast<char>(((comment.size() + 2) >> 8) & 0xFF);
  segment += static_cast<char>((comment.size() + 2) & 0xFF);
  segment += comment;
  return body.insert(2, segment);  // right after the start-of-image marker
}

}  // namespace

// A kind with no case, such as missing, gives empty bytes.
std::string pictureBytes(CataloguePicture::Kind kind, int seed) {
  switch (kind) {
    case CataloguePicture::Kind::jpeg:
      return jpeg(seed);
    case CataloguePicture::Kind::png:
      return png(seed);
    case CataloguePicture::Kind::gif:
      return gif(seed);
    case CataloguePicture::Kind::bmp:
      return bmp(seed);
    default:
      return {};
  }
}

// Any kind other than png, gif or bmp, missing included, is labelled image/jpeg.
std::string pictureContentType(CataloguePicture::Kind kind) {
  switch (kind) {
    case CataloguePicture::Kind::png:
      return "image/png";
    case CataloguePicture::Kind::gif:
      return "image/gif";
    case CataloguePicture::Kind::bmp:
      return "image/bmp";
    default:
      return "image/jpeg";
  }
}

}  // namespace tessaly
