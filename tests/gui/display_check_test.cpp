#include "app/display_check.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <map>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace tessaly {
namespace {

struct DisplayCase {
  const char* label;
  std::map<std::string, std::string> environment;
  std::vector<std::string> arguments;  // after the program name
  bool display;
};

std::map<std::string, std::string> g_environment;

const char* lookUp(const char* name) {
  const auto found = g_environment.find(name);
  return found == g_environment.end() ? nullptr : found->second.c_str();
}

class DisplayCheckTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheckTest, FindsTheDisplayOrAnExplicitPlatform) {
  const DisplayCase& c = GetParam();
  g_environment = c.environment;
  std::vector<std::string> texts = {"tessaly"};
  texts.insert(texts.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> arguments;
  for (std::string& text : texts) arguments.push_back(text.data());
  EXPECT_EQ(hasDisplay(lookUp, arguments), c.display);
}

const DisplayCase kDisplays[] = {
    {"nothing", {{"HOME", "/root"}}, {}, false},
    {"empty_display", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
    {"x11", {{"DISPLAY", ":0"}}, {}, true},
    {"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
    {"platform_variable", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
    {"empty_platform_variable", {{"QT_QPA_PLATFORM", ""}}, {}, false},
    {"platform_argument", {}, {"-platform", "offscreen"}, true},
    {"double_dash_platform_argument", {}, {"--platform", "offscreen"}, true},
    {"platform_argument_without_name", {}, {"-platform"}, false},
};

INSTANTIATE_TEST_SUITE_P(Desktop, DisplayCheckTest, ::testing::ValuesIn(kDisplays),
                         testing_support::CaseName());

// The built program with nothing in its environment: one line, exit code 1,
// no window system abort.
TEST(NoDisplayTest, ProgramSaysWhatToUseInsteadAndEnds) {
  QProcess program;
  program.setProcessEnvironment(QProcessEnvironment());
  program.start(QStringLiteral(TESSALY_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_EQ(program.readAllStandardError().toStdString(),
            "tessaly: no display found; use tessaly-cli, or xvfb-run tessaly\n");
  EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
}

}  // namespace
}  // namespace tessaly
