#include "collect/compound_file.h"

#include <cstdint>

namespace tessaly {
namespace {

constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kIdsPerSector = kSectorSize / 4;
constexpr std::size_t kHeaderFatIds = 109;  // FAT sectors the header lists itself
constexpr std::size_t kDirectoryEntrySize = 128;

constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

void put16(std::string& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::size_t sectorsFor(std::size_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

// Where each part of the file goes, in sectors after the header: the stream
// first, then one directory sector, the FAT, and the DIFAT sectors that list
// FAT sectors beyond the header's 109.
struct Layout {
  std::size_t stream = 0;
  std::size_t fat = 0;
  std::size_t difat = 0;

  explicit Layout(std::size_t streamBytes) : stream(sectorsFor(streamBytes)) {
    // The FAT maps every sector, its own included: grow it until it fits.
    for (;;) {
      const std::size_t total = stream + 1 + fat + difat;
      const std::size_t neededFat = (total + kIdsPerSector - 1) / kIdsPerSector;
      const std::size_t extra = neededFat > kHeaderFatIds ? neededFat - kHeaderFatIds : 0;
      const std::size_t neededDifat = (extra + kIdsPerSector - 2) / (kIdsPerSector - 1);
      if (neededFat == fat && neededDifat == difat) break;
      fat = neededFat;
      difat = neededDifat;
    }
  }

  std::size_t directoryStart() const { return stream; }
  std::size_t fatStart() const { return stream + 1; }
  std::size_t difatStart() const { return stream + 1 + fat; }
  std::size_t total() const { return stream + 1 + fat + difat; }
};

// A directory entry: name in UTF-16LE with its terminator, object type
// (5 root, 2 stream), black in the red-black tree, no siblings.
void putEntry(std::string& out, std::size_t at, std::string_view name, std::uint8_t type,
              std::uint32_t child, std::uint32_t start, std::uint32_t size) {
  for (std::size_t i = 0; i < name.size(); ++i)
    put16(out, at + 2 * i, static_cast<unsigned char>(name[i]));
  put16(out, at + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
  out[at + 66] = static_cast<char>(type);
  out[at + 67] = 1;
  put32(out, at + 68, kNoEntry);
  put32(out, at + 72, kNoEntry);
  put32(out, at + 76, child);
  put32(out, at + 116, start);
  put32(out, at + 120, size);
}

}  // namespace

std::string compoundFile(std::string_view streamName, std::string_view bytes) {
  const Layout layout(bytes.size());
  std::string out((1 + layout.total()) * kSectorSize, '\0');
  const auto sectorAt = [](std::size_t sector) { return (1 + sector) * kSectorSize; };

  // Header.
  out.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  put16(out, 24, 0x003E);  // minor version
  put16(out, 26, 0x0003);  // major version
  put16(out, 28, 0xFFFE);  // little-endian
  put16(out, 30, 9);       // 512-byte sectors
  put16(out, 32, 6);       // 64-byte mini sectors
  put32(out, 44, static_cast<std::uint32_t>(layout.fat));
  put32(out, 48, static_cast<std::uint32_t>(layout.directoryStart()));
  put32(out, 56, 4096);  // smaller streams would live in the mini stream
  put32(out, 60, kEndOfChain);
  put32(out, 68, layout.difat ? static_cast<std::uint32_t>(layout.difatStart()) : kEndOfChain);
  put32(out, 72, static_cast<std::uint32_t>(layout.difat));

  // The stream, zero-padded to whole sectors.
  out.replace(sectorAt(0), bytes.size(), bytes);

  // Directory: the root and the stream; the other two entries stay unused.
  const std::size_t directory = sectorAt(layout.directoryStart());
  putEntry(out, directory, "Root Entry", 5, 1, kEndOfChain, 0);
  putEntry(out, directory + kDirectoryEntrySize, streamName, 2, kNoEntry, 0,
           static_cast<std::uint32_t>(bytes.size()));
  for (std::size_t unused = 2; unused < 4; ++unused) {
    const std::size_t at = directory + unused * kDirectoryEntrySize;
    put32(out, at + 68, kNoEntry);
    put32(out, at + 72, kNoEntry);
    put32(out, at + 76, kNoEntry);
  }

  // FAT: the stream's chain, then the directory, FAT and DIFAT sectors.
  const std::size_t fat = sectorAt(layout.fatStart());
  const auto setFat = [&](std::size_t sector, std::uint32_t value) {
    put32(out, fat + 4 * sector, value);
  };
  for (std::size_t s = layout.total(); s < layout.fat * kIdsPerSector; ++s) setFat(s, kFree);
  for (std::size_t s = 0; s < layout.stream; ++s) {
    setFat(s, s + 1 < layout.stream ? static_cast<std::uint32_t>(s + 1) : kEndOfChain);
  }
  setFat(layout.directoryStart(), kEndOfChain);
  for (std::size_t s = 0; s < layout.fat; ++s) setFat(layout.fatStart() + s, kFatSector);
  for (std::size_t s = 0; s < layout.difat; ++s) setFat(layout.difatStart() + s, kDifatSector);

  // Where the FAT sectors are: 109 in the header, the rest in DIFAT sectors
  // of 127 each and a link to the next.
  for (std::size_t i = 0; i < kHeaderFatIds; ++i) {
    put32(out, 76 + 4 * i,
          i < layout.fat ? static_cast<std::uint32_t>(layout.fatStart() + i) : kFree);
  }
  for (std::size_t d = 0; d < layout.difat; ++d) {
    const std::size_t at = sectorAt(layout.difatStart() + d);
    for (std::size_t k = 0; k + 1 < kIdsPerSector; ++k) {
      const std::size_t i = kHeaderFatIds + d * (kIdsPerSector - 1) + k;
      put32(out, at + 4 * k,
            i < layout.fat ? static_cast<std::uint32_t>(layout.fatStart() + i) : kFree);
    }
    const bool last = d + 1 == layout.difat;
    put32(out, at + 4 * (kIdsPerSector - 1),
          last ? kEndOfChain : static_cast<std::uint32_t>(layout.difatStart() + d + 1));
  }
  return out;
}

}  // namespace tessaly
