/*
 * Writes benchmark item answers and picture files into a folder. Each item gets one XML answer
 * named after its id, and all items share one set of picture files. `writeBenchItems` writes the
 * pictures the shape asks for first, then each answer. The picture URLs and description images in
 * those answers point at the same file names, under a host address that keeps a `{{PORT}}`
 * placeholder.
 */
#include "copy/bench_items.h"

#include <cstdio>
#include <fstream>

#include "sandbox/sandbox_text.h"

namespace tessaly::bench {
namespace {

const char* const kPictureHost = "http://img.localhost:{{PORT}}/extra/";

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Bytes that the copy engine recognises as a JPEG: a few hundred, or `size`.
std::string pictureBytes(int seed, std::size_t size) {
  std::string bytes = "\xFF\xD8\xFF\xE0";
  bytes += "\x00\x10JFIF";
  // If `size` leaves room for the start and two end bytes, the filler makes the result exactly
  // `size` bytes. Otherwise, for example with `size` 0, 400 filler bytes are used.
  const std::size_t filler = size > bytes.size() + 2 ? size - bytes.size() - 2 : 400;
  // The filler depends on `seed`, so pictures written with different seeds differ in content.
  for (std::size_t i = 0; i < filler; ++i) bytes += static_cast<char>((seed * 31 + i * 7) & 0xFF);
  bytes += "\xFF\xD9";
  return bytes;
}

std::string pictureName(char kind, int number) {
  return std::string(1, kind) + std::to_string(number) + ".jpg";
}

std::string description(const BenchItemShape& shape, int index) {
  std::string desc = "<p>Bench item " + std::to_string(index) + "</p>\r\n";
  for (int i = 1; i <= shape.descPictures; ++i) {
    desc += "<p><img src=\"" + std::string(kPictureHost) + pictureName('d', i) +
            "\" align=\"absmiddle\"></p>\r\n";
  }
  // Whole copies of this paragraph are added only while the total stays at or under `descBytes`.
  // The description exceeds that only if its first paragraph and picture paragraphs already do.
  static const std::string filler =
      "<p>Soft cotton, machine washable at 30 degrees, true to size, \xE7\xBA\xAF\xE6\xA3\x89 "
      "(pure cotton).</p>\r\n";
  while (desc.size() + filler.size() <= shape.descBytes) desc += filler;
  return desc;
}

std::string answer(const BenchItemShape& shape, int index) {
  const std::string id = benchItemId(index);
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item>";
  x += "<approve_status>onsale</approve_status><cid>50000671</cid>";
  // The description holds HTML tags, so it is escaped before it goes inside the desc element.
  x += "<desc>" + escapeMarkup(description(shape, index)) + "</desc>";
  x += "<freight_payer>seller</freight_payer><has_warranty>true</has_warranty>";
  x += "<item_imgs list=\"true\">";
  for (int i = 1; i <= shape.mainPictures; ++i) {
    x += "<item_img><id>" + std::to_string(i) + "</id><position>" + std::to_string(i - 1) +
         "</position><url>" + kPictureHost + pictureName('m', i) + "</url></item_img>";
  }
  x += "</item_imgs><location><city>Hangzhou</city><state>Zhejiang</state></location>";
  x += "<num>50</num><outer_id>B" + std::to_string(index) + "</outer_id>";
  x += "<price>" + std::to_string(10 + index % 90) + ".00</price>";
  x += "<prop_imgs list=\"true\">";
  for (int i = 1; i <= shape.propertyPictures; ++i) {
    x += "<prop_img><id>" + std::to_string(i) + "</id><position>" + std::to_string(i - 1) +
         "</position><properties>1627207:2832" + std::to_string(i) + "</properties><url>" +
         kPictureHost + pictureName('p', i) + "</url></prop_img>";
  }
  x += "</prop_imgs><props>20000:3275069;1627207:28321;1627207:28322</props>";
  x += "<title>Bench item " + id + "</title>";
  x += "</item></item_get_response>";
  return x;
}

}  // namespace

std::string benchItemId(int index) {
  char text[16];
  // Twelve characters: "71", then the index zero-padded to ten digits. For example, index 5 gives
  // "710000000005".
  std::snprintf(text, sizeof text, "71%010d", index);
  return text;
}

bool writeBenchItems(const std::filesystem::path& folder, int count, const BenchItemShape& shape) {
  std::error_code error;
  std::filesystem::create_directories(folder / "pictures", error);
  if (error) return false;
  const std::pair<char, int> kinds[] = {
      {'m', shape.mainPictures}, {'p', shape.propertyPictures}, {'d', shape.descPictures}};
  // One seed counter runs across all three kinds, so no two picture files share a seed.
  int seed = 0;
  for (const auto& [kind, number] : kinds) {
    for (int i = 1; i <= number; ++i) {
      // The first failed write returns false and leaves the files already written in place.
      if (!writeFile(folder / "pictures" / pictureName(kind, i),
                     pictureBytes(++seed, shape.pictureBytes)))
        return false;
    }
  }
  for (int index = 1; index <= count; ++index) {
    if (!writeFile(folder / (benchItemId(index) + ".xml"), answer(shape, index))) return false;
  }
  return true;
}

}  // namespace tessaly::bench
