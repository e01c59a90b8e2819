/*
 * Tests hasDisplay with an injected environment lookup and a fake X server probe, so no real
 * display is touched. The lookup and probe are plain functions that read and write globals, which
 * each case resets first. A table of environments and command-line arguments gives the expected
 * answer for each. Last, the built program is started with no usable display, and its single error
 * line and exit code are checked.
 */
#include "app/display_check.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace tessaly {
namespace {

struct DisplayCase {
  const char* label;
  std::map<std::string, std::string> environment;
  // The program name "tessaly" is added in front of these, so they start at argv[1].
  std::vector<std::string> arguments;  // after the program name
  bool display;
};

// An X server answers at ":0" and nowhere else.
constexpr const char* kAnsweringX = ":0";

// These are the variables lookUp answers from. Each case replaces them whole, so nothing carries
// over between cases.
std::map<std::string, std::string> g_environment;
// Every display name the fake server was asked about, in order. It is cleared per case.
std::vector<std::string> g_probed;

// Unset names give nullptr while set ones give their text, even when empty. "empty_display" relies
// on an empty value being told apart from an unset one.
const char* lookUp(const char* name) {
  const auto found = g_environment.find(name);
  return found == g_environment.end() ? nullptr : found->second.c_str();
}

// Records each probe, then answers only for ":0". For example, ":99" is recorded and reported as
// having no server.
bool fakeXServer(const char* display) {
  g_probed.push_back(display);
  return std::string(display) == kAnsweringX;
}

class DisplayCheckTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheckTest, FindsTheDisplayOrAnExplicitPlatform) {
  const DisplayCase& c = GetParam();
  g_environment = c.environment;
  g_probed.clear();
  std::vector<std::string> texts = {"tessaly"};
  texts.insert(texts.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> arguments;
  // The pointers point into `texts`, which is fully built before this loop and not resized
  // afterwards, so they stay valid through the call.
  for (std::string& text : texts) arguments.push_back(text.data());
  // Each probe is checked against DISPLAY with at(), which throws if DISPLAY is unset. A case
  // without DISPLAY must therefore never probe.
  EXPECT_EQ(hasDisplay(lookUp, arguments, fakeXServer), c.display);
  // The X server is asked only about the display the environment names.
  for (const std::string& probed : g_probed) EXPECT_EQ(probed, c.environment.at("DISPLAY"));
}

// Among the expectations: naming xcb rules out Wayland, so with ":99" silent the answer is false.
// A platform list counts if any entry is not xcb, so "xcb;offscreen" is true. A -platform argument
// outranks the variable.
const DisplayCase kDisplays[] = {
    {"nothing", {{"HOME", "/root"}}, {}, false},
    {"empty_display", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
    {"x11", {{"DISPLAY", kAnsweringX}}, {}, true},
    {"x11_gone", {{"DISPLAY", ":99"}}, {}, false},
    {"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
    {"wayland_beside_a_gone_x11", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":99"}}, {}, true},
    {"platform_variable", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
    {"platform_variable_beside_a_gone_x11",
     {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":99"}},
     {},
     true},
    {"empty_platform_variable", {{"QT_QPA_PLATFORM", ""}}, {}, false},
    {"xcb_named_x11_gone", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":99"}}, {}, false},
    {"xcb_named_x11_there", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", kAnsweringX}}, {}, true},
    {"xcb_named_without_display", {{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
    {"xcb_named_over_wayland",
     {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":99"}},
     {},
     false},
    {"platform_list_with_a_fallback",
     {{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", ":99"}},
     {},
     true},
    {"platform_list_of_xcb_only",
     {{"QT_QPA_PLATFORM", "xcb:a;xcb"}, {"DISPLAY", ":99"}},
     {},
     false},
    {"platform_argument", {}, {"-platform", "offscreen"}, true},
    {"double_dash_platform_argument", {}, {"--platform", "offscreen"}, true},
    {"platform_argument_without_name", {}, {"-platform"}, false},
    {"xcb_argument_wins_over_the_variable",
     {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":99"}},
     {"-platform", "xcb"},
     false},
};

INSTANTIATE_TEST_SUITE_P(Desktop, DisplayCheckTest, ::testing::ValuesIn(kDisplays),
                         testing_support::CaseName());

// A display number no X server listens on: no socket in /tmp/.X11-unix.
QString silentDisplay() {
  // Returns the first number from 400 upward with no socket file. For example, if X400 exists but
  // X401 does not, it gives ":401".
  for (int number = 400;; ++number) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
      return QStringLiteral(":%1").arg(number);
  }
}

struct ProgramCase {
  const char* label;
  // The environment is a function, so silentDisplay runs when the case runs, not during static
  // initialisation.
  std::function<QProcessEnvironment()> environment;
};

class NoDisplayTest : public ::testing::TestWithParam<ProgramCase> {};

// The built program without a window system to use: one line, exit code 1,
// no window system abort.
TEST_P(NoDisplayTest, ProgramSaysWhatToUseInsteadAndEnds) {
  QProcess program;
  // A default QProcessEnvironment is empty and replaces the whole inherited environment, so no
  // DISPLAY, Wayland or platform variable reaches the program.
  program.setProcessEnvironment(GetParam().environment());
  program.start(QStringLiteral(TESSALY_PROGRAM), {});
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  // stderr must match this one line exactly, and stdout must stay empty.
  EXPECT_EQ(program.readAllStandardError().toStdString(),
            "tessaly: no display found; use tessaly-cli, or xvfb-run tessaly\n");
  EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
}

const ProgramCase kPrograms[] = {
    {"empty_environment", [] { return QProcessEnvironment(); }},
    {"display_without_a_server",
     [] {
       QProcessEnvironment environment;
       environment.insert(QStringLiteral("DISPLAY"), silentDisplay());
       return environment;
     }},
};

INSTANTIATE_TEST_SUITE_P(Environments, NoDisplayTest, ::testing::ValuesIn(kPrograms),
                         testing_support::CaseName());

}  // namespace
}  // namespace tessaly
