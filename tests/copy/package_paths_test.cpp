#include "copy/package_paths.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

struct FolderNameCase {
  std::string label;
  std::string title;  // UTF-8, or bytes below 0x80
  std::string folder;
};

class PortableFolderNameTest : public ::testing::TestWithParam<FolderNameCase> {};

// One rule on every platform: what Windows cannot hold in a name never gets
// in, so a Linux package and a Windows package are the same.
TEST_P(PortableFolderNameTest, HoldsOnlyWhatWindowsTakes) {
  EXPECT_EQ(gbkToUtf8(portableFolderName(utf8ToGbk(GetParam().title))), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, PortableFolderNameTest,
    ::testing::Values(FolderNameCase{"plain", "Red cup", "Red cup"},
                      FolderNameCase{"inch_mark", "14\" laptop sleeve", "14_ laptop sleeve"},
                      FolderNameCase{"every_forbidden_character", "a<b>c:d\"e/f\\g|h?i*j",
                                     "a_b_c_d_e_f_g_h_i_j"},
                      FolderNameCase{"control_characters", "\x01x\ty\r\n", "_x_y__"},
                      FolderNameCase{"device_name", "CON", "_CON"},
                      FolderNameCase{"device_name_any_case", "con", "_con"},
                      FolderNameCase{"numbered_device", "Com1", "_Com1"},
                      FolderNameCase{"numbered_device_zero", "lpt0", "_lpt0"},
                      FolderNameCase{"device_with_extension", "LPT9.txt", "_LPT9.txt"},
                      FolderNameCase{"device_with_blank_before_extension", "NUL .jpg", "_NUL .jpg"},
                      FolderNameCase{"device_with_trailing_blank", "AUX ", "_AUX_"},
                      FolderNameCase{"longer_than_a_device", "COM10", "COM10"},
                      FolderNameCase{"device_name_inside", "CONSOLE", "CONSOLE"},
                      FolderNameCase{"trailing_dot", "cup.", "cup_"},
                      FolderNameCase{"trailing_blanks", "cup  ", "cup _"},
                      FolderNameCase{"empty", "", "_"},
                      // 淺 is 9C 5C and 東 96 7C: trail bytes that read as "\" and "|".
                      FolderNameCase{"trail_bytes_kept", "淺東", "淺東"},
                      FolderNameCase{"full_width_kept", "１４＂包", "１４＂包"}),
    testing_support::CaseName());

#ifndef _WIN32
// Windows paths hold no quote; elsewhere one still cannot end the address
// early inside the description, whose quotes are doubled.
TEST(DescriptionFileAddressTest, QuotesAreDoubled) {
  EXPECT_EQ(descriptionFileAddress("/o/14\" bag/x.jpg"), "file:///o/14\"\" bag/x.jpg");
  EXPECT_EQ(descriptionFileAddress("/o/bag/x.jpg"), localFileAddress("/o/bag/x.jpg"));
}
#endif

}  // namespace
}  // namespace tessaly
