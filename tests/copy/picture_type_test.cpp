/*
 * Table-driven checks of the signature tests on a download's leading bytes: detectPictureType and
 * pictureFileExtension name the type and file suffix, while isPicture and notAPictureReason tell
 * picture data from pages and error texts. Each case carries a label that CaseName turns into the
 * test's name.
 */
#include "copy/picture_type.h"

#include <gtest/gtest.h>

#include "copy_test_support.h"
#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

using copy_testing::kGif;
using copy_testing::kJpg;

// One signature case: the first bytes of a download, the type name expected after conversion to
// UTF-8, and the file extension expected for the same bytes.
struct TypeCase {
  std::string label;
  std::string bytes;
  std::string type;  // UTF-8
  std::string extension;
};

class DetectPictureTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DetectPictureTypeTest, GivesTypeAndFileExtension) {
  const TypeCase& c = GetParam();
  // detectPictureType answers in GBK, so it is converted before being compared with the UTF-8
  // expectation.
  EXPECT_EQ(gbkToUtf8(detectPictureType(c.bytes)), c.type);
  EXPECT_EQ(pictureFileExtension(c.bytes), c.extension);
}

// A doctype page is typed jpg and any RIFF header ani; the cur and tga cases differ only in their
// fifth byte. Unrecognised bytes give the extension bin and a message ending with up to ten
// leading bytes in hex, or with nothing when the input is empty.
INSTANTIATE_TEST_SUITE_P(
    Signatures, DetectPictureTypeTest,
    ::testing::Values(
        TypeCase{"jpeg", kJpg, "jpg", "jpg"},
        TypeCase{"doctype_page_counts_as_jpg", "<!DOCTYPE html><html>", "jpg", "jpg"},
        TypeCase{"gif89a", std::string("\x47\x49\x46\x38\x39\x61\x01", 7), "gif", "gif"},
        TypeCase{"gif87a", "GIF87a", "gif", "gif"},
        TypeCase{"pcx", std::string("\x0A\x05\x01", 3), "pcx", "pcx"},
        TypeCase{"cur_not_tga_fifth_byte_01",
                 std::string("\x00\x00\x02\x00\x01\x00\x20\x20\x00", 9), "cur", "cur"},
        TypeCase{"tga", std::string("\x00\x00\x02\x00\x00\x01", 6), "tga", "tga"},
        TypeCase{"ico", std::string("\x00\x00\x01\x00\x01\x00\x20\x20", 8), "ico", "ico"},
        TypeCase{"png", "\x89PNG\r\n", "png", "png"}, TypeCase{"bmp", "BM6", "bmp", "bmp"},
        TypeCase{"tiff_motorola", "MM\x00*", "tiff", "tiff"}, TypeCase{"iff", "FORM", "iff", "iff"},
        TypeCase{"riff_is_ani", "RIFF1234WEBP", "ani", "ani"},
        TypeCase{"empty_is_unrecognised", "", "你杯具了 无法识别 特征码:", "bin"},
        TypeCase{"html_without_doctype_shows_ten_bytes", "<html><body>",
                 "你杯具了 无法识别 特征码:3C68746D6C3E3C626F64", "bin"}),
    testing_support::CaseName());

// One case for the picture test; an empty reason means the bytes count as a picture.
struct PictureCase {
  std::string label;
  std::string bytes;
  std::string reason;  // empty for a picture
};

class IsPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(IsPictureTest, TextsTheTypeTableTakesForPicturesAreNone) {
  const PictureCase& c = GetParam();
  // isPicture must agree with the reason being empty, so the doctype page that the type table
  // calls jpg must still be refused here.
  EXPECT_EQ(isPicture(c.bytes), c.reason.empty());
  if (!c.reason.empty()) {
    // The reason quotes a short text prefix when the bytes begin as text, hex when they begin with
    // a line feed, and the word nothing for empty input.
    EXPECT_EQ(notAPictureReason(c.bytes), c.reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, IsPictureTest,
    ::testing::Values(
        PictureCase{"jpeg", kJpg, ""}, PictureCase{"gif", kGif, ""},
        PictureCase{"pcx_with_version_and_encoding", std::string("\x0A\x05\x01", 3), ""},
        PictureCase{"doctype_page", "<!DOCTYPE html><html>",
                    "not a picture: starts with <!DOCTYPE"},
        PictureCase{"page_opening_with_a_line_feed", "\n<html>",
                    "not a picture: starts with 0A3C68746D6C3E"},
        PictureCase{"html_page", "<html><body>", "not a picture: starts with <html"},
        PictureCase{"json_error", "{\"code\":404}", "not a picture: starts with {\"code\":40"},
        PictureCase{"nothing", "", "not a picture: starts with nothing"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
