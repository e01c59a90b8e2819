#include "collect/compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/case_name.h"

namespace tessaly {
namespace {

// The names of the container's streams and the bytes of `name`, read back
// through libgsf, an independent reader of the format.
struct ReadBack {
  int children = -1;
  std::string bytes;
  bool found = false;
};

ReadBack readBack(const std::string& file, const char* name) {
  gsf_init();
  GsfInput* input = gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()),
                                         static_cast<gsf_off_t>(file.size()), FALSE);
  GError* error = nullptr;
  GsfInfile* container = gsf_infile_msole_new(input, &error);
  ReadBack result;
  if (container != nullptr) {
    result.children = gsf_infile_num_children(container);
    if (GsfInput* stream = gsf_infile_child_by_name(container, name)) {
      result.found = true;
      const auto size = static_cast<std::size_t>(gsf_input_size(stream));
      result.bytes.resize(size);
      if (size > 0) gsf_input_read(stream, size, reinterpret_cast<guint8*>(result.bytes.data()));
      g_object_unref(stream);
    }
    g_object_unref(container);
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(input);
  return result;
}

// Bytes that differ from sector to sector, so that sectors read in the
// wrong order show.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 512) % 251);
  return bytes;
}

struct SizeCase {
  const char* label;
  std::size_t size;
};

class CompoundFileTest : public testing::TestWithParam<SizeCase> {};

TEST_P(CompoundFileTest, IndependentReaderGetsTheStreamBack) {
  const std::string bytes = pattern(GetParam().size);
  const std::string file = compoundFile("Workbook", bytes);
  EXPECT_EQ(file.size() % 512, 0u);
  const ReadBack back = readBack(file, "Workbook");
  EXPECT_EQ(back.children, 1);
  ASSERT_TRUE(back.found);
  EXPECT_EQ(back.bytes.size(), bytes.size());
  EXPECT_TRUE(back.bytes == bytes);
}

// The header lists 109 FAT sectors (13,952 sectors of 512 bytes); beyond
// that the FAT sectors are listed in DIFAT sectors of 127 each.
INSTANTIATE_TEST_SUITE_P(Sizes, CompoundFileTest,
                         testing::Values(SizeCase{"smallest regular stream", 4096},
                                         SizeCase{"last sector partly used", 4097},
                                         SizeCase{"fat fills the header list", 13800 * 512},
                                         SizeCase{"one difat sector", 8 * 1024 * 1024},
                                         SizeCase{"two difat sectors", 17 * 1024 * 1024 + 3}),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly
