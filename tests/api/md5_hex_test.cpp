/*
 * Checks md5Hex against fixed lower-case hex digests, with input hashed byte for byte, so
 * non-ASCII bytes and an embedded zero byte count like any other. With shortForm set the result is
 * the middle sixteen characters, e.g. characters 8 to 23 of the empty input's digest.
 */
#include "api/md5_hex.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace tessaly {
namespace {

struct DigestCase {
  const char* label;
  std::string bytes;
  bool shortForm;
  const char* expected;
};

class Md5HexTest : public testing::TestWithParam<DigestCase> {};

TEST_P(Md5HexTest, WritesLowerCaseHex) {
  EXPECT_EQ(md5Hex(GetParam().bytes, GetParam().shortForm), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Md5HexTest,
    testing::Values(DigestCase{"empty", "", false, "d41d8cd98f00b204e9800998ecf8427e"},
                    DigestCase{"abc", "abc", false, "900150983cd24fb0d6963f7d28e17f72"},
                    DigestCase{"message digest", "message digest", false,
                               "f96b697d7cb7938d525a2f31aaf161d0"},
                    DigestCase{"gbk bytes are digested as they are", "\xB1\xA6\xB1\xB4", false,
                               "231e21ac3661871b543342eaa41bbb1e"},
                    DigestCase{"zero byte inside", std::string("a\0b", 3), false,
                               "70350f6027bce3713f6b76473084309b"},
                    DigestCase{"short form is the middle", "", true, "8f00b204e9800998"},
                    DigestCase{"short form of abc", "abc", true, "3cd24fb0d6963f7d"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
