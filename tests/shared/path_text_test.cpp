/*
 * Checks that a name converted with utf8ToGbk and made into a path with pathFromGbk is stored on
 * disk as the same characters, and that gbkFromPath gives back the original bytes. The disk is
 * read through each platform's own listing. Each case is a UTF-8 name. The fixture gives every
 * test a fresh folder named after the process id, so parallel test processes do not share it.
 */
#include "shared/path_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/process_environment.h"
#include "text/code_page.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessaly {
namespace {

struct NameCase {
  const char* label;
  const char* utf8;
};

class PathTextTest : public testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  const std::filesystem::path m_folder = std::filesystem::temp_directory_path() /
                                         ("tessaly-path-text-" + testing_support::processIdText());
};

// The names the file system holds, in UTF-8, listed the platform's own way:
// on Windows through the wide-character API and the system's UTF-8
// conversion, so that a name stored as the bytes of some ANSI code page
// would show.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name holds at most MAX_PATH UTF-16 units and each becomes at most three UTF-8 bytes, so
    // this buffer fits any name found.
    char utf8[MAX_PATH * 3];
    // The length is passed explicitly, so the output has no terminating zero and size is exactly
    // the byte count.
    const int size = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                         utf8, sizeof utf8, nullptr, nullptr);
    names.emplace_back(utf8, static_cast<std::size_t>(size));
  } while (FindNextFileW(search, &found));
  FindClose(search);
#else
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // u8string is used so the bytes compared are UTF-8 whatever the platform's narrow encoding is.
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
#endif
  return names;
}

TEST_P(PathTextTest, GbkNameBecomesTheSameCharactersOnDisk) {
  const std::string gbk = utf8ToGbk(GetParam().utf8);
  const std::filesystem::path folder = m_folder / pathFromGbk(gbk);
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  // Appending .txt before the conversion checks that ASCII bytes pass through pathFromGbk
  // unchanged beside the converted ones.
  std::ofstream(folder / pathFromGbk(gbk + ".txt")) << "x";

  const std::string utf8 = GetParam().utf8;
  EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{utf8});
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{utf8 + ".txt"});
  // Reading the folder's name back must give exactly the bytes that went in.
  EXPECT_EQ(gbkFromPath(folder.filename()), gbk);
}

// The cases are Chinese characters only, ASCII mixed with Chinese, and a full-width space
// (U+3000).
INSTANTIATE_TEST_SUITE_P(Names, PathTextTest,
                         testing::Values(NameCase{"chinese", "连衣裙"},
                                         NameCase{"mixed", "Red 杯 2"},
                                         NameCase{"full width space", "宝贝\u3000一"}),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly
