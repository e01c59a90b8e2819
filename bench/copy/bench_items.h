#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tessaly::bench {

// The shape of every item the copy benchmarks serve.
struct BenchItemShape {
  int mainPictures = 5;
  int propertyPictures = 2;
  int descPictures = 3;
  std::size_t descBytes = 600;   // length of the description text, pictures included
  std::size_t pictureBytes = 0;  // size of every picture; 0: a few hundred bytes
};

// Item ids of the benchmark items: 7100000000001, 7100000000002, ...
std::string benchItemId(int index);  // 1-based

// Writes `count` gateway answers of the given shape into `folder`
// (ITEMID.xml) and their pictures into folder/pictures, as the sandbox's
// extra-items option reads them. False when a file cannot be written.
bool writeBenchItems(const std::filesystem::path& folder, int count, const BenchItemShape& shape);

}  // namespace tessaly::bench
