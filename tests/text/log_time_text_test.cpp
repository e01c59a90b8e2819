/*
 * Tests that `logTimeText` writes the date in full and the time only down to its last part that is
 * not zero.
 */
#include "text/log_time_text.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "text/code_page.h"

namespace tessaly {
namespace {

// `expected` is compared after the GBK result is converted to UTF-8.
struct TimeCase {
  const char* label;
  LocalTime time;
  const char* expected;  // UTF-8
};

class LogTimeTextTest : public testing::TestWithParam<TimeCase> {};

// "second after midnight" still writes 0时0分, because the seconds are not zero. In "midnight", 999
// in the seventh field still leaves the date alone.
TEST_P(LogTimeTextTest, ShowsTimeDownToItsLastNonZeroPart) {
  EXPECT_EQ(gbkToUtf8(logTimeText(GetParam().time)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LogTimeTextTest,
    testing::Values(
        TimeCase{"minute", {2013, 5, 1, 9, 5, 0}, "2013年5月1日9时5分"},
        TimeCase{"second", {2013, 5, 1, 9, 5, 7}, "2013年5月1日9时5分7秒"},
        TimeCase{"second after midnight", {2013, 5, 1, 0, 0, 7}, "2013年5月1日0时0分7秒"},
        TimeCase{"hour", {2013, 12, 31, 23, 0, 0}, "2013年12月31日23时"},
        TimeCase{"minute after midnight", {2013, 5, 1, 0, 30, 0}, "2013年5月1日0时30分"},
        TimeCase{"midnight", {2014, 1, 1, 0, 0, 0, 999}, "2014年1月1日"}),
    testing_support::CaseName());

}  // namespace
}  // namespace tessaly
