/*
 * Checks that a window's position, size and maximized flag survive a save and load through the
 * settings file, and that saving adds a [window] section at the end without touching the bytes of
 * the sections already there. It also checks that a section with a missing, non-numeric, empty,
 * non-positive or oversized value loads as no placement. Each test gets its own empty folder from
 * TempFolderTest; settingsFilePath places the file inside it, so writeFile creates the file's
 * parent folder before writing.
 */
#include "settings/window_placement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "settings/settings_file.h"
#include "support/case_name.h"
#include "temp_folder_test.h"

namespace tessaly {
namespace {

class WindowPlacementTest : public testing_support::TempFolderTest {
 protected:
  std::filesystem::path file() const { return settingsFilePath(m_folder); }
  void writeFile(const std::string& bytes) {
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  std::string fileBytes() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(WindowPlacementTest, SavedPlacementLoadsBackAndCreatesTheOptionsFolder) {
  // The first save goes to a fresh folder with no settings file yet; the second goes over a file
  // that already holds a placement, and the load must return the newer one.
  for (const WindowPlacement& placement :
       {WindowPlacement{-20, 35, 900, 700, false}, WindowPlacement{0, 0, 703, 618, true}}) {
    ASSERT_TRUE(saveWindowPlacement(file(), placement));
    EXPECT_EQ(loadWindowPlacement(file()), placement);
  }
}

// The copy options written by the settings page stay exactly as they were,
// and loading them is not disturbed by the window's section.
TEST_F(WindowPlacementTest, SettingsKeysKeepTheirBytes) {
  // Bytes above 0x7F and CRLF line ends make any re-encoding or newline change visible in the byte
  // comparison below.
  const std::string settings =
      "[DL_PIC]\r\ndownload=\xD5\xE6\r\nfall=2\r\n[REPLACE]\r\nto3=B\r\n[SAVE]\r\ntype=4\r\n";
  writeFile(settings);
  SettingsControls before;
  SettingsNumbers numbersBefore;
  loadSettings(file(), before, numbersBefore);

  ASSERT_TRUE(saveWindowPlacement(file(), {10, 20, 800, 650, false}));

  const std::string bytes = fileBytes();
  // The old bytes must come first, unchanged, so the new section is appended at the end with CRLF
  // ends and maximized written as 0.
  EXPECT_EQ(bytes.substr(0, settings.size()), settings);
  EXPECT_EQ(bytes.substr(settings.size()),
            "[window]\r\nleft=10\r\ntop=20\r\nwidth=800\r\nheight=650\r\nmaximized=0\r\n");
  SettingsControls after;
  SettingsNumbers numbersAfter;
  loadSettings(file(), after, numbersAfter);
  EXPECT_EQ(after, before);
  EXPECT_EQ(numbersAfter.packageFormat, numbersBefore.packageFormat);
  EXPECT_EQ(numbersAfter.pictureFailureMode, numbersBefore.pictureFailureMode);
}

struct BrokenCase {
  const char* label;
  const char* section;
};

class BrokenPlacementTest : public WindowPlacementTest,
                            public ::testing::WithParamInterface<BrokenCase> {};

// A placement that cannot be trusted is not used: the window then opens at
// its starting size.
TEST_P(BrokenPlacementTest, LoadsAsNothing) {
  // Each case is the whole file, so the window section is the only thing in it, or absent.
  writeFile(GetParam().section);
  EXPECT_EQ(loadWindowPlacement(file()), std::nullopt);
}

// Width and height must be positive, so zero and -5 fail, while left may be negative; a left of
// 99999999999 must be refused rather than cut down to fit.
const BrokenCase kBroken[] = {
    {"no_section", "[SAVE]\r\ntype=4\r\n"},
    {"missing_key", "[window]\r\nleft=1\r\ntop=2\r\nwidth=800\r\n"},
    {"letters", "[window]\r\nleft=1\r\ntop=2\r\nwidth=80x\r\nheight=600\r\n"},
    {"empty_value", "[window]\r\nleft=\r\ntop=2\r\nwidth=800\r\nheight=600\r\n"},
    {"zero_width", "[window]\r\nleft=1\r\ntop=2\r\nwidth=0\r\nheight=600\r\n"},
    {"negative_height", "[window]\r\nleft=1\r\ntop=2\r\nwidth=800\r\nheight=-5\r\n"},
    {"too_large", "[window]\r\nleft=99999999999\r\ntop=2\r\nwidth=800\r\nheight=600\r\n"},
};

INSTANTIATE_TEST_SUITE_P(WindowPlacement, BrokenPlacementTest, ::testing::ValuesIn(kBroken),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly
